// 200 sockets on one topic, each sending 30 messages a second for 10 seconds: every message must
// reach every other socket exactly once and in its sender's order.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <iostream>

#include "load_support.hpp"

namespace quillmoth::backend::testing {
namespace {

constexpr int kSockets = 200;
// With 199 other senders, each socket is due 59,700 deliveries, which makes 11,940,000 over all
// 200.
constexpr int kMessagesEach = 300;  // 30 per second for 10 seconds
constexpr auto kInterval = std::chrono::microseconds(1'000'000 / 30);
// Guards against a hang only; the test waits on counts, never on time.
constexpr auto kGiveUpAfter = std::chrono::minutes(3);

// What one socket has seen so far. The frame handlers all run on the single thread inside
// io.run(), so these counts need no lock.
struct Receiver {
    std::vector<int> next_from;  // the next sequence number expected from each sender
    long received = 0;
    long out_of_order = 0;
};

TEST(RealtimeLoad, EveryBroadcastReachesEveryOtherSubscriberOnceAndInOrder) {
    InProcessBackend backend;
    boost::asio::io_context io;
    const std::string topic = "realtime:load";

    std::vector<std::shared_ptr<RawClient>> clients;
    std::vector<Receiver> receivers(kSockets);
    for (int i = 0; i < kSockets; ++i) {
        clients.push_back(std::make_shared<RawClient>(io, backend.port()));
        // The join blocks until the server replies, so all 200 sockets have joined before the
        // first message goes out. With self false, a socket's own messages must not come back to
        // it.
        clients.back()->join(topic, false);
        receivers[i].next_from.assign(kSockets, 0);
    }

    const long expected_each = static_cast<long>(kSockets - 1) * kMessagesEach;
    long complete = 0;
    int closed = 0;
    bool stranger_message = false;
    for (int i = 0; i < kSockets; ++i) {
        clients[i]->start(
            [&, i](std::uint8_t opcode, std::string_view body) {
                if (opcode != 0x2) return;  // replies and presence are text
                const Stamp stamp = read_stamp(body);
                // An unreadable stamp keeps its default sender of -1, so it is caught here along
                // with an echo.
                if (stamp.sender < 0 || stamp.sender >= kSockets || stamp.sender == i) {
                    stranger_message = true;
                    return;
                }
                Receiver& receiver = receivers[i];
                if (stamp.sequence != receiver.next_from[stamp.sender]) ++receiver.out_of_order;
                // Expectation restarts after the number just seen, so a gap counts once: if 5 is
                // due and 6 arrives, the count rises by one and 7 is due next. A repeated 5 also
                // counts, because 6 was due.
                receiver.next_from[stamp.sender] = stamp.sequence + 1;
                if (++receiver.received == expected_each) {
                    if (++complete == kSockets) io.stop();
                }
            },
            [&] {
                ++closed;
                io.stop();
            });
    }

    boost::asio::steady_timer pace(io);
    const auto started = std::chrono::steady_clock::now();
    int round = 0;
    std::function<void()> send_round = [&] {
        for (int i = 0; i < kSockets; ++i) {
            clients[i]->send(broadcast_frame(topic, "m", stamp_json(i, round)));
        }
        if (++round == kMessagesEach) return;
        // Deadlines are measured from the start, so timer delays do not add up: round 30 is due at
        // 999,990 microseconds however late round 29 ran.
        pace.expires_at(started + kInterval * round);
        pace.async_wait([&](auto ec) {
            if (!ec) send_round();
        });
    };
    send_round();
    boost::asio::steady_timer give_up(io);
    give_up.expires_after(kGiveUpAfter);
    // If this fires first, the run stops short and the delivered count below fails the test.
    give_up.async_wait([&](auto ec) {
        if (!ec) io.stop();
    });
    io.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    long delivered = 0;
    long out_of_order = 0;
    for (const Receiver& receiver : receivers) {
        delivered += receiver.received;
        out_of_order += receiver.out_of_order;
    }
    std::cout << "realtime load: " << kSockets << " sockets x " << kMessagesEach
              << " messages sent; " << delivered << " of " << expected_each * kSockets
              << " deliveries in " << seconds << " s ("
              << static_cast<long>(static_cast<double>(delivered) / seconds) << "/s); out of order "
              << out_of_order << "; sockets closed " << closed << "\n";
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(stranger_message);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(delivered, expected_each * kSockets);
    for (auto& client : clients) client->close();
}

}  // namespace
}  // namespace quillmoth::backend::testing
