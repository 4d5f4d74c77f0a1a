// Fan-out throughput of one realtime topic (deliveries per second to 50 and 200 subscribers)
// against the floor of the stack: one socket whose own messages come straight back through the
// same server (a WebSocket echo over the same path).
#include <chrono>
#include <iomanip>
#include <iostream>

#include "../tests/realtime/load_support.hpp"

namespace {

using quillmoth::backend::testing::broadcast_frame;
using quillmoth::backend::testing::InProcessBackend;
using quillmoth::backend::testing::RawClient;
using quillmoth::backend::testing::stamp_json;

constexpr int kBurst = 200;  // messages in flight at most, so queues stay small

// Sends `messages` from one socket in bursts and answers deliveries per second once every
// receiver has every message. With `subscribers` == 0 the sender receives its own (echo).
double deliveries_per_second(int subscribers, int messages) {
    InProcessBackend backend;
    boost::asio::io_context io;
    const std::string topic = "realtime:bench";
    const bool echo = subscribers == 0;
    auto sender = std::make_shared<RawClient>(io, backend.port());
    sender->join(topic, echo);
    std::vector<std::shared_ptr<RawClient>> receivers;
    for (int i = 0; i < subscribers; ++i) {
        receivers.push_back(std::make_shared<RawClient>(io, backend.port()));
        receivers.back()->join(topic, false);
    }
    if (echo) receivers.push_back(sender);

    std::vector<int> received(receivers.size(), 0);
    int sent = 0;
    std::size_t caught_up = 0;
    auto send_burst = [&] {
        for (int i = 0; i < kBurst && sent < messages; ++i, ++sent) {
            sender->send(broadcast_frame(topic, "m", stamp_json(0, sent)));
        }
    };
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        receivers[r]->start(
            [&, r](std::uint8_t opcode, std::string_view) {
                if (opcode != 0x2) return;
                if (++received[r] != sent) return;
                if (++caught_up < receivers.size()) return;
                caught_up = 0;
                if (sent == messages) {
                    io.stop();
                } else {
                    send_burst();
                }
            },
            [&] { io.stop(); });
    }
    if (!echo) sender->start([](std::uint8_t, std::string_view) {}, [&] { io.stop(); });
    const auto started = std::chrono::steady_clock::now();
    send_burst();
    io.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long total = 0;
    for (const int count : received) total += count;
    return static_cast<double>(total) / seconds;
}

}  // namespace

int main() {
    const double floor = deliveries_per_second(0, 60'000);
    std::cout << std::fixed << std::setprecision(0);
    std::cout << "websocket echo (floor)      " << floor << " deliveries/s\n";
    for (const auto& [subscribers, messages] : {std::pair{50, 4'000}, std::pair{200, 1'500}}) {
        const double rate = deliveries_per_second(subscribers, messages);
        std::cout << "fan-out to " << std::setw(3) << subscribers << " subscribers     " << rate
                  << " deliveries/s  ratio to echo " << std::setprecision(2) << rate / floor
                  << std::setprecision(0)
                  << "  (goal >= 50000/s: " << (rate >= 50'000 ? "met" : "NOT met") << ")\n";
    }
    return 0;
}
