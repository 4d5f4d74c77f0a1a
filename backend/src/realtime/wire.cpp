/*
 * Translates between the bytes on a realtime socket and InboundMessage, in two text shapes (a
 * five-element array or an object) and a binary shape for broadcasts. Incoming text is recognised
 * by its shape, while outgoing messages follow the WireFormat, which format_from_query reads from
 * a request target. Both decoders yield a message whose payload is an object, and a broadcast also
 * gets a UserBroadcast that holds its payload as text or raw bytes. encode_broadcast copies that
 * payload unchanged, so it must already be valid JSON whenever it is marked as JSON.
 */
#include "quillmoth/backend/realtime/wire.hpp"

#include "quillmoth/backend/realtime/frames.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend::realtime {
namespace {

constexpr std::uint8_t kUserBroadcastPush = 3;  // client to server
constexpr std::uint8_t kUserBroadcast = 4;      // server to client
constexpr std::uint8_t kBinaryEncoding = 0;
constexpr std::uint8_t kJsonEncoding = 1;

// A ref that is null or a number counts as absent rather than as an error.
std::optional<std::string> optional_text(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
}

// A text-form broadcast carries {type, event, payload}; keep its payload as JSON text.
std::optional<WireError> attach_broadcast(InboundMessage& message) {
    // Needs an object payload, so decode_text calls this after its own payload check. An empty
    // result means no error, and a missing inner payload becomes `{}`.
    if (message.event != "broadcast") return std::nullopt;
    const auto& event = message.payload.find("event");
    if (event == message.payload.end() || !event->is_string()) {
        return WireError{"broadcast without an event name"};
    }
    const auto& payload = message.payload.find("payload");
    message.broadcast =
        UserBroadcast{event->get<std::string>(),
                      payload == message.payload.end() ? std::string("{}") : payload->dump(), true};
    return std::nullopt;
}

// The result includes the surrounding quotes and all escapes, so it can be joined into hand-built
// JSON. Invalid UTF-8 is replaced, because dump would otherwise throw on it.
std::string quote(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

WireFormat format_from_query(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) return WireFormat::Arrays;
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Pairs are compared whole and without percent decoding: `?a=1&vsn=1.0.0` selects Objects,
        // while `vsn=1.0` or no vsn at all leaves Arrays.
        if (pair == "vsn=1.0.0") return WireFormat::Objects;
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return WireFormat::Arrays;
}

std::variant<InboundMessage, WireError> decode_text(std::string_view text) {
    // Text that cannot be parsed turns into null, which is neither array nor object and so ends as
    // a malformed message.
    const nlohmann::json json = brush::readJson(text).value_or(nlohmann::json());
    InboundMessage message;
    // The order is join_ref, ref, topic, event, payload; an array of another length is refused.
    if (json.is_array() && json.size() == 5) {
        message.join_ref = optional_text(json[0]);
        message.ref = optional_text(json[1]);
        if (!json[2].is_string() || !json[3].is_string()) return WireError{"malformed message"};
        message.topic = json[2].get<std::string>();
        message.event = json[3].get<std::string>();
        message.payload = json[4];
    } else if (json.is_object()) {
        const auto topic = json.find("topic");
        const auto event = json.find("event");
        if (topic == json.end() || !topic->is_string() || event == json.end() ||
            !event->is_string()) {
            return WireError{"malformed message"};
        }
        message.topic = topic->get<std::string>();
        message.event = event->get<std::string>();
        message.payload = json.value("payload", nlohmann::json::object());
        message.ref = optional_text(json.value("ref", nlohmann::json()));
        message.join_ref = optional_text(json.value("join_ref", nlohmann::json()));
    } else {
        return WireError{"malformed message"};
    }
    // A null payload is taken as an empty one, so code after this point can rely on an object.
    if (message.payload.is_null()) message.payload = nlohmann::json::object();
    if (!message.payload.is_object()) return WireError{"payload must be an object"};
    if (auto error = attach_broadcast(message)) return *error;
    return message;
}

std::variant<InboundMessage, WireError> decode_binary(std::string_view bytes) {
    constexpr std::size_t kFixed = 7;
    if (bytes.size() < kFixed || static_cast<std::uint8_t>(bytes[0]) != kUserBroadcastPush) {
        return WireError{"unsupported binary message"};
    }
    std::size_t lengths[5];
    std::size_t total = kFixed;
    for (int i = 0; i < 5; ++i) {
        // The five length bytes belong to join_ref, ref, topic, event and metadata. The cast keeps
        // lengths above 127 from turning negative where char is signed. With lengths 1, 1, 4, 3
        // and 0, total is 7 + 9 = 16, the offset at which the payload starts.
        lengths[i] = static_cast<std::uint8_t>(bytes[1 + i]);
        total += lengths[i];
    }
    const auto encoding = static_cast<std::uint8_t>(bytes[6]);
    // This bound keeps the later substr calls inside the buffer. total may equal the size, which
    // leaves an empty payload.
    if (total > bytes.size() || (encoding != kBinaryEncoding && encoding != kJsonEncoding)) {
        return WireError{"malformed binary message"};
    }
    std::size_t offset = kFixed;
    // Each call moves offset forward, so the fields must be taken in wire order.
    auto take = [&](std::size_t length) {
        const std::string_view part = bytes.substr(offset, length);
        offset += length;
        return std::string(part);
    };
    InboundMessage message;
    std::string join_ref = take(lengths[0]);
    std::string ref = take(lengths[1]);
    if (!join_ref.empty()) message.join_ref = std::move(join_ref);
    if (!ref.empty()) message.ref = std::move(ref);
    message.topic = take(lengths[2]);
    message.event = "broadcast";
    message.payload = nlohmann::json::object();
    UserBroadcast broadcast{take(lengths[3]), std::string(bytes.substr(total)),
                            encoding == kJsonEncoding};
    offset += lengths[4];  // metadata: the service adds none of its own, so it is not kept
    // encode_broadcast pastes this text into a JSON envelope, so a payload that is not JSON would
    // break the whole message for its receivers.
    if (broadcast.json && !brush::isBoundedJson(broadcast.payload)) {
        return WireError{"broadcast payload is not JSON"};
    }
    message.broadcast = std::move(broadcast);
    return message;
}

std::string encode_message(WireFormat format, const std::optional<std::string>& join_ref,
                           const std::optional<std::string>& ref, std::string_view topic,
                           std::string_view event, const nlohmann::json& payload) {
    nlohmann::json message;
    if (format == WireFormat::Arrays) {
        message = nlohmann::json::array(
            {optional_json(join_ref), optional_json(ref), topic, event, payload});
    } else {
        message = {{"topic", topic},
                   {"event", event},
                   {"payload", payload},
                   {"ref", optional_json(ref)},
                   {"join_ref", optional_json(join_ref)}};
    }
    return encode_frame(Opcode::Text,
                        message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Echoes the refs and topic of the request, so the client can match the reply to what it sent.
std::string encode_reply(WireFormat format, const InboundMessage& request, std::string_view status,
                         const nlohmann::json& response) {
    return encode_message(format, request.join_ref, request.ref, request.topic, "phx_reply",
                          {{"status", status}, {"response", response}});
}

std::optional<std::string> encode_broadcast(WireFormat format, std::string_view topic,
                                            const UserBroadcast& broadcast) {
    // The header has one byte for each length, so a longer topic or event falls through to the
    // text form. For topic `a:b` and event `hi` with a JSON payload, the header bytes are 4, 3, 2,
    // 0 and 1, and the payload starts at byte 10.
    if (format == WireFormat::Arrays && topic.size() <= 255 && broadcast.event.size() <= 255) {
        std::string body;
        body.reserve(5 + topic.size() + broadcast.event.size() + broadcast.payload.size());
        body.push_back(static_cast<char>(kUserBroadcast));
        body.push_back(static_cast<char>(topic.size()));
        body.push_back(static_cast<char>(broadcast.event.size()));
        body.push_back(0);  // no metadata
        body.push_back(static_cast<char>(broadcast.json ? kJsonEncoding : kBinaryEncoding));
        body.append(topic);
        body.append(broadcast.event);
        body.append(broadcast.payload);
        return encode_frame(Opcode::Binary, body);
    }
    // Raw bytes have no place in JSON text, so such a broadcast cannot be encoded for this
    // receiver.
    if (!broadcast.json) return std::nullopt;
    // The payload is already-validated JSON text, spliced in without parsing it again.
    const std::string head = quote(topic);
    const std::string name = quote(broadcast.event);
    std::string text;
    if (format == WireFormat::Arrays) {
        text = "[null,null," + head + R"(,"broadcast",{"type":"broadcast","event":)" + name +
               ",\"payload\":" + broadcast.payload + "}]";
    } else {
        text = "{\"topic\":" + head +
               R"(,"event":"broadcast","payload":{"type":"broadcast","event":)" + name +
               ",\"payload\":" + broadcast.payload + "},\"ref\":null}";
    }
    return encode_frame(Opcode::Text, text);
}

}  // namespace quillmoth::backend::realtime
