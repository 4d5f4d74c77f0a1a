#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoth::backend::realtime {

// Every channel topic starts with this; the rest is the name the client gave the channel.
inline constexpr std::string_view kChannelTopicPrefix = "realtime:";

// Who holds a channel: a signed-in user, or nobody in particular (an empty user id) when the
// client has only the publishable key.
struct Identity {
    std::string user_id;
    std::int64_t expires_at = 0;  // seconds since the epoch; 0: never
    std::string session_id;       // the sign-in session of the token; empty: anonymous
};

// Whether a channel opened in `session_id` (empty: anonymous) belongs to one of `ended`.
inline bool session_among(const std::vector<std::string>& ended, const std::string& session_id) {
    return !session_id.empty() && std::find(ended.begin(), ended.end(), session_id) != ended.end();
}

struct TokenRefused {
    std::string message;  // sent to the client as the reason
};

// Checks an access token sent on join or on a token update.
using TokenCheck = std::function<std::variant<Identity, TokenRefused>(std::string_view token)>;

// Whether `user_id` (empty: anonymous) may read `row` of `table` under the tables' access rules.
using ReadCheck = std::function<bool(const std::string& user_id, const std::string& table,
                                     const nlohmann::json& row)>;

// What one user may do on one channel, decided when the channel is joined.
struct ChannelGrant {
    bool listens = true;    // receives broadcasts, presence and row changes
    bool may_track = true;  // may set a presence state
    // The broadcast events the user may send; none: any event.
    std::optional<std::vector<std::string>> sendable;
    // The live session whose current participants alone may hold the channel; empty: none.
    std::string live_session;
};

struct ChannelRefused {
    std::string message;  // sent to the client as the reason
};

using ChannelVerdict = std::variant<ChannelGrant, ChannelRefused>;

// Decides a join of `subtopic` (the topic without "realtime:") by `user_id` (empty: anonymous).
using ChannelRule = std::function<ChannelVerdict(std::string_view subtopic,
                                                 const std::string& user_id, bool private_join)>;

// Every channel is public and open to anyone; private joins are refused.
inline ChannelVerdict open_channel(std::string_view, const std::string&, bool private_join) {
    if (private_join) return ChannelRefused{"Private channels are not available"};
    return ChannelGrant{};
}

struct Limits {
    // Largest message a client may send; live events carry whole layers as PNG data URLs.
    std::size_t max_message_bytes = 16u * 1024 * 1024;
    // A socket whose unsent data exceeds either bound is disconnected.
    std::size_t max_queued_bytes = 64u * 1024 * 1024;
    std::size_t max_queued_messages = 100'000;
    // Clients send a heartbeat every 25 s; a socket silent for this long is closed.
    std::chrono::milliseconds idle_timeout{60'000};
    std::size_t max_channels_per_socket = 100;
};

}  // namespace quillmoth::backend::realtime
