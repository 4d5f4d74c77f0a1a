/*
 * Checks WebSocket framing in both directions. A helper builds masked client frames, which the
 * tests feed to a FrameReader in single bytes or at once; next() is then called until it yields
 * nothing, and either complete messages or a close code must come out. The last test checks the
 * bytes that encode_frame writes for the server's side.
 */
#include "quillmoth/backend/realtime/frames.hpp"

#include <gtest/gtest.h>

namespace quillmoth::backend::realtime {
namespace {

// A client frame: masked, as browsers and the ws package send them.
std::string client_frame(std::uint8_t first_byte, std::string_view payload) {
    std::string frame;
    frame.push_back(static_cast<char>(first_byte));
    const std::size_t n = payload.size();
    // Lengths up to 125 sit in the second byte itself; 126 announces two length bytes and 127
    // eight, high byte first. The 0x80 bit marks the frame as masked. So 70,000 is sent as 127,
    // five zero bytes, then 01 11 70.
    if (n < 126) {
        frame.push_back(static_cast<char>(0x80 | n));
    } else if (n <= 0xFFFF) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(n >> 8));
        frame.push_back(static_cast<char>(n & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(n >> shift));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < n; ++i)
        frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return frame;
}

TEST(FrameReader, JoinsFragmentsAcrossSplitReadsAndPassesControlFramesBetween) {
    const std::string big(70'000, 'x');
    // The high bit of the first byte marks a final fragment: 0x01 opens a text, 0x80 ends it. The
    // ping in between comes out first, because the text is complete only with "lo".
    const std::string stream = client_frame(0x01, "hel") + client_frame(0x89, "ping") +
                               client_frame(0x80, "lo") + client_frame(0x82, big);
    FrameReader reader(1 << 20);
    std::vector<InboundFrame> frames;
    std::optional<FrameError> error;
    for (char byte : stream) {  // one byte at a time: every header split is exercised
        reader.append(std::string_view(&byte, 1));
        while (auto frame = reader.next(error)) frames.push_back(std::move(*frame));
        ASSERT_FALSE(error);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].opcode, Opcode::Ping);
    EXPECT_EQ(frames[0].payload, "ping");
    EXPECT_EQ(frames[1].opcode, Opcode::Text);
    EXPECT_EQ(frames[1].payload, "hello");
    EXPECT_EQ(frames[2].opcode, Opcode::Binary);
    EXPECT_EQ(frames[2].payload, big);
}

TEST(FrameReader, RefusesHostileFrames) {
    struct Case {
        std::string bytes;
        std::uint16_t code;
    };
    std::string unmasked = client_frame(0x81, "hi");
    // Clears the mask bit only; the mask bytes stay in the frame, so the refusal has to come from
    // the bit.
    unmasked[1] = static_cast<char>(unmasked[1] & 0x7F);
    const Case cases[] = {
        {unmasked, 1002},
        {client_frame(0x81, std::string(2000, 'a')), 1009},  // over the limit
        {client_frame(0x01, std::string(600, 'a')) + client_frame(0x80, std::string(600, 'a')),
         1009},                                // over it once joined
        {client_frame(0x80, "orphan"), 1002},  // continuation first
        {client_frame(0x83, "x"), 1002},       // reserved opcode
        {client_frame(0x09, "fragmented ping"), 1002},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh reader with a limit of 1000. Two fragments of 600 pass one by one
        // but make 1200 together.
        FrameReader reader(1000);
        reader.append(c.bytes);
        std::optional<FrameError> error;
        while (reader.next(error)) {
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->close_code, c.code);
    }
}

TEST(EncodeFrame, UsesTheShortestLengthForm) {
    EXPECT_EQ(encode_frame(Opcode::Text, "abc"), std::string("\x81\x03"
                                                             "abc"));
    const std::string medium = encode_frame(Opcode::Binary, std::string(300, 'a'));
    // 300 is 0x012C, hence 126 (0x7E) and two length bytes.
    EXPECT_EQ(medium.substr(0, 4), std::string("\x82\x7E\x01\x2C", 4));
    const std::string large = encode_frame(Opcode::Text, std::string(70'000, 'a'));
    // Two header bytes, eight length bytes and 70,000 of payload; server frames carry no mask.
    EXPECT_EQ(large.size(), 70'010u);
    EXPECT_EQ(static_cast<unsigned char>(large[1]), 127);
}

}  // namespace
}  // namespace quillmoth::backend::realtime
