// Limits of one realtime socket, against the backend served in-process.
#include <gtest/gtest.h>

#include "load_support.hpp"

namespace quillmoth::backend::testing {
namespace {

struct Closing {
    bool seen = false;
    int code = 0;
    std::string reason;
};

// Reads until the server's close frame arrives (or the socket ends) and answers it.
Closing run_until_close(boost::asio::io_context& io, RawClient& client) {
    Closing closing;
    client.start(
        [&](std::uint8_t opcode, std::string_view payload) {
            if (opcode != 0x8) return;
            closing.seen = true;
            if (payload.size() >= 2) {
                closing.code = (static_cast<std::uint8_t>(payload[0]) << 8) |
                               static_cast<std::uint8_t>(payload[1]);
                closing.reason = std::string(payload.substr(2));
            }
            io.stop();
        },
        [&] { io.stop(); });
    io.run();
    io.restart();
    return closing;
}

TEST(RealtimeConnection, ClosesOnOversizedMessagesIdleSocketsAndShutdown) {
    realtime::Limits limits;
    limits.max_message_bytes = 1000;
    limits.idle_timeout = std::chrono::milliseconds(50);
    InProcessBackend backend(limits);
    boost::asio::io_context io;

    auto oversized = std::make_shared<RawClient>(io, backend.port());
    oversized->join("realtime:limits", false);
    oversized->send(client_frame(0x1, std::string(2000, ' ')));
    const Closing too_large = run_until_close(io, *oversized);
    EXPECT_EQ(too_large.code, 1009);
    EXPECT_EQ(too_large.reason, "message too large");

    boost::asio::io_context quiet_io;
    auto silent = std::make_shared<RawClient>(quiet_io, backend.port());
    silent->join("realtime:limits", false);
    const Closing idle = run_until_close(quiet_io, *silent);
    EXPECT_EQ(idle.code, 1000);
    EXPECT_EQ(idle.reason, "idle time-out");
}

TEST(RealtimeConnection, SaysGoingAwayOnShutdown) {
    InProcessBackend backend;
    boost::asio::io_context io;
    auto client = std::make_shared<RawClient>(io, backend.port());
    client->join("realtime:shutdown", false);
    backend.gateway().shutdown();
    const Closing closing = run_until_close(io, *client);
    EXPECT_EQ(closing.code, 1001);
}

TEST(RealtimeConnection, DropsASubscriberThatDoesNotReadAndKeepsServingTheOthers) {
    realtime::Limits limits;
    limits.max_queued_bytes = 256 * 1024;
    InProcessBackend backend(limits);
    boost::asio::io_context io;
    const std::string topic = "realtime:slow";
    auto slow = std::make_shared<RawClient>(io, backend.port(), 64 * 1024);
    slow->join(topic, false);
    auto sender = std::make_shared<RawClient>(io, backend.port());
    sender->join(topic, false);

    // Far more than the socket buffers of both ends hold, so the server's queue must overflow.
    constexpr int kMessages = 5000;
    const std::string filler(8 * 1024, 'x');
    for (int n = 0; n < kMessages; ++n) {
        sender->send(broadcast_frame(
            topic, "m", R"({"n":)" + std::to_string(n) + R"(,"f":")" + filler + "\"}"));
    }
    sender->send(client_frame(0x1, R"(["1","h","phoenix","heartbeat",{}])"));
    // Everything leaves the sender before the slow subscriber reads a byte.
    while (sender->sending()) io.run_one();
    io.restart();  // the last write left the context without work, which stops it
    bool sender_answered = false;
    sender->start(
        [&](std::uint8_t opcode, std::string_view payload) {
            if (opcode == 0x1 && payload.find(R"("h")") != std::string_view::npos) {
                sender_answered = true;
            }
        },
        [] {});
    // Only now does the slow subscriber read: it finds its stream cut short.
    int received = 0;
    bool slow_closed = false;
    slow->start([&](std::uint8_t opcode, std::string_view) { received += opcode == 0x2; },
                [&] {
                    slow_closed = true;
                    io.stop();
                });
    io.run();
    EXPECT_TRUE(slow_closed);
    EXPECT_LT(received, kMessages);
    io.restart();
    while (!sender_answered) io.run_one();
    EXPECT_TRUE(sender_answered);
}

}  // namespace
}  // namespace quillmoth::backend::testing
