/*
 * Checks the translation between raw realtime messages and their decoded form, in both directions.
 * Text and binary input go through the decoders, which return either a message or an error in one
 * variant, so the tests check which one is held before reading it. Encoded broadcasts are checked
 * byte by byte in binary form and by parsed fields in JSON form. The last test covers how the
 * connection URL selects between the two formats.
 */
#include "quillmoth/backend/realtime/wire.hpp"

#include <gtest/gtest.h>

namespace quillmoth::backend::realtime {
namespace {

// The payload of an unmasked server frame shorter than 64 KiB.
std::string body_of(const std::string& frame) {
    // The second byte holds the length itself up to 125; the value 126 means two more length bytes
    // follow, so the payload starts at offset 4 instead of 2.
    const auto length = static_cast<unsigned char>(frame[1]);
    return frame.substr(length == 126 ? 4 : 2);
}

// The binary user broadcast the client library sends: kind 3, five lengths, encoding, parts.
std::string client_broadcast(std::string_view topic, std::string_view event,
                             std::string_view payload, std::uint8_t encoding = 1) {
    // The lengths are one byte each and follow the order of the parts: two one-character refs,
    // topic, event, and a last part that is empty here, so nothing is appended for it.
    std::string bytes{3,
                      1,
                      1,
                      static_cast<char>(topic.size()),
                      static_cast<char>(event.size()),
                      0,
                      static_cast<char>(encoding)};
    bytes += "7";
    bytes += "8";
    bytes += topic;
    bytes += event;
    bytes += payload;
    return bytes;
}

TEST(DecodeMessage, ReadsBothTextFormsAndTheBinaryBroadcast) {
    const auto array = decode_text(R"(["1","2","realtime:room","phx_join",{"config":{}}])");
    ASSERT_TRUE(std::holds_alternative<InboundMessage>(array));
    const auto& joined = std::get<InboundMessage>(array);
    EXPECT_EQ(joined.join_ref, "1");
    EXPECT_EQ(joined.ref, "2");
    EXPECT_EQ(joined.topic, "realtime:room");
    EXPECT_EQ(joined.event, "phx_join");

    const auto object = decode_text(
        R"({"topic":"realtime:room","event":"broadcast","payload":{"type":"broadcast","event":"e","payload":{"a":1}},"ref":"3"})");
    ASSERT_TRUE(std::holds_alternative<InboundMessage>(object));
    const auto& text_broadcast = std::get<InboundMessage>(object);
    ASSERT_TRUE(text_broadcast.broadcast);
    EXPECT_EQ(text_broadcast.broadcast->event, "e");
    // The inner payload is kept as JSON text rather than as a parsed value.
    EXPECT_EQ(text_broadcast.broadcast->payload, R"({"a":1})");
    EXPECT_FALSE(text_broadcast.join_ref);

    const auto binary = decode_binary(client_broadcast("realtime:room", "stroke", R"({"x":1})"));
    ASSERT_TRUE(std::holds_alternative<InboundMessage>(binary));
    const auto& push = std::get<InboundMessage>(binary);
    EXPECT_EQ(push.topic, "realtime:room");
    EXPECT_EQ(push.ref, "8");
    ASSERT_TRUE(push.broadcast);
    EXPECT_EQ(push.broadcast->event, "stroke");
    EXPECT_EQ(push.broadcast->payload, R"({"x":1})");
}

TEST(DecodeMessage, RefusesMalformedInput) {
    // In order: empty text, text that is not JSON, an array of the wrong shape, a numeric topic,
    // an object without an event, a payload that is not an object, and a broadcast that lacks its
    // inner event.
    for (const char* text :
         {"", "nope", "[1,2,3]", R"(["1","2",3,"e",{}])", R"({"topic":"t"})",
          R"(["1","2","t","e",[1]])", R"(["1","2","t","broadcast",{"type":"broadcast"}])"}) {
        EXPECT_TRUE(std::holds_alternative<WireError>(decode_text(text))) << text;
    }
    std::string truncated = client_broadcast("realtime:room", "e", "{}");
    // Twelve bytes hold the 7-byte header, both refs and only 3 of the 13 topic characters, so the
    // declared lengths run past the end.
    truncated.resize(12);
    for (const std::string& bytes :
         {std::string("\x04\x00", 2), truncated, client_broadcast("realtime:r", "e", "{not json"),
          client_broadcast("realtime:r", "e", "{}", 7)}) {
        EXPECT_TRUE(std::holds_alternative<WireError>(decode_binary(bytes)));
    }
}

TEST(EncodeBroadcast, ArrayClientsGetTheBinaryFormAndObjectClientsJson) {
    const UserBroadcast message{"cursor:move", R"({"x":5})", true};
    const auto binary = encode_broadcast(WireFormat::Arrays, "realtime:r", message);
    ASSERT_TRUE(binary);
    EXPECT_EQ(static_cast<unsigned char>((*binary)[0]), 0x82);
    const std::string body = body_of(*binary);
    // Kind 4, topic length 10, event length 11, an empty part, then 1 for JSON. The explicit size
    // 5 is needed because the literal contains a zero byte.
    EXPECT_EQ(body.substr(0, 5), std::string("\x04\x0a\x0b\x00\x01", 5));
    EXPECT_EQ(body.substr(5), "realtime:rcursor:move{\"x\":5}");

    const auto text = encode_broadcast(WireFormat::Objects, "realtime:r", message);
    ASSERT_TRUE(text);
    const auto json = nlohmann::json::parse(body_of(*text));
    EXPECT_EQ(json["event"], "broadcast");
    EXPECT_EQ(json["payload"]["event"], "cursor:move");
    EXPECT_EQ(json["payload"]["payload"]["x"], 5);

    // Bytes that are not JSON cannot be placed in a JSON object, so no frame is produced.
    EXPECT_FALSE(encode_broadcast(WireFormat::Objects, "realtime:r", {"e", "\x01\x02", false}));
}

TEST(FormatFromQuery, PicksObjectsOnlyForVersionOne) {
    EXPECT_EQ(format_from_query("/realtime/v1/websocket?apikey=k&vsn=1.0.0"), WireFormat::Objects);
    EXPECT_EQ(format_from_query("/realtime/v1/websocket?vsn=2.0.0&apikey=k"), WireFormat::Arrays);
    // A URL without a version gets the array format.
    EXPECT_EQ(format_from_query("/realtime/v1/websocket"), WireFormat::Arrays);
}

}  // namespace
}  // namespace quillmoth::backend::realtime
