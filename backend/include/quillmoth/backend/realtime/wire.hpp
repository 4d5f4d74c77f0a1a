#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmoth::backend::realtime {

// The two encodings of channel messages that the client library speaks: "1.0.0" sends JSON
// objects {topic, event, payload, ref, join_ref}; "2.0.0" sends JSON arrays
// [join_ref, ref, topic, event, payload] and user broadcasts as binary frames.
enum class WireFormat { Objects, Arrays };

WireFormat format_from_query(std::string_view target);

// A user broadcast as it travels: the payload stays in its encoded form so that fan-out never
// parses or re-serialises it.
struct UserBroadcast {
    std::string event;
    std::string payload;  // JSON text, or raw bytes when !json
    bool json = true;
};

struct InboundMessage {
    std::optional<std::string> join_ref;
    std::optional<std::string> ref;
    std::string topic;
    std::string event;
    nlohmann::json payload;                  // object (empty for a binary broadcast)
    std::optional<UserBroadcast> broadcast;  // set for event "broadcast"
};

struct WireError {
    std::string message;
};

std::variant<InboundMessage, WireError> decode_text(std::string_view text);
std::variant<InboundMessage, WireError> decode_binary(std::string_view bytes);

// A complete WebSocket frame carrying one channel message in the peer's format.
std::string encode_message(WireFormat format, const std::optional<std::string>& join_ref,
                           const std::optional<std::string>& ref, std::string_view topic,
                           std::string_view event, const nlohmann::json& payload);

std::string encode_reply(WireFormat format, const InboundMessage& request, std::string_view status,
                         const nlohmann::json& response);

// A user broadcast delivered to a subscriber; none when the format cannot carry it (a binary
// payload for an object-format client).
std::optional<std::string> encode_broadcast(WireFormat format, std::string_view topic,
                                            const UserBroadcast& broadcast);

}  // namespace quillmoth::backend::realtime
