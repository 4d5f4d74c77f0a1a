// Several backend processes on one PostgreSQL database against one: realtime fan-out with the
// subscribers of one topic spread over two processes (deliveries per second), and table writes
// sent to two processes (writes per second).
#include <unistd.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "../tests/backend_process.hpp"
#include "../tests/realtime/load_support.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"
#include "quillmoth/build_config.hpp"
#include "on_postgres.hpp"

namespace {
using namespace quillmoth::backend;
using testing::BackendProcess;
using testing::RawClient;

constexpr int kSubscribers = 40;
constexpr int kMessages = 1000;
constexpr int kWriters = 4;
constexpr int kWritesPerWriter = 150;
const std::string kTopic = "realtime:bench";

// Starts a backend on the database at `url` and keeps the port it reports. `process` must stay
// declared before `port`: members are initialised in declaration order, and the port is read from
// the running process.
struct Process {
    Process(const std::filesystem::path& data_dir, const std::string& url)
        : process(data_dir, {"--database", url}), port(process.read_port()) {}
    BackendProcess process;
    std::uint16_t port;
};

// Sends kMessages from a socket on the first process; answers deliveries per second until every
// subscriber (spread round robin over `ports`) has them all.
double deliveries_per_second(const std::vector<std::uint16_t>& ports) {
    const std::string key(quillmoth::build_config::kPublishableKey);
    boost::asio::io_context io;
    std::vector<std::shared_ptr<RawClient>> subscribers;
    for (int i = 0; i < kSubscribers; ++i) {
        // Round robin: with two ports the even clients go to the first process and the odd ones to
        // the second, 20 each; with one port all 40 share it.
        auto client = std::make_shared<RawClient>(io, ports[i % ports.size()], 0, key);
        client->join(kTopic, false);
        subscribers.push_back(std::move(client));
    }
    // The sender stays on the first process in both runs, so with two ports half of the deliveries
    // have to cross to the other process.
    auto sender = std::make_shared<RawClient>(io, ports.front(), 0, key);
    sender->join(kTopic, false);

    // 40 subscribers times 1000 messages make 40000 deliveries.
    const long expected = static_cast<long>(kSubscribers) * kMessages;
    long delivered = 0;
    // Keeps io.run() from waiting forever when a message is lost. After 120 seconds the loop
    // stops, and the rate is worked out from what did arrive.
    boost::asio::steady_timer deadline(io, std::chrono::seconds(120));
    deadline.async_wait([&](const boost::system::error_code& ec) {
        if (!ec) io.stop();
    });
    for (const auto& client : subscribers) {
        client->start(
            [&](std::uint8_t opcode, std::string_view body) {
                // Counts only binary frames that carry a stamp with a sequence of zero or more, so
                // other traffic on the socket does not bring the end nearer.
                if (opcode != 0x2 || testing::read_stamp(body).sequence < 0) return;
                // A plain counter is enough, because the handlers run inside io.run() on this one
                // thread.
                if (++delivered == expected) io.stop();
            },
            [] {});
    }
    sender->start([](std::uint8_t, std::string_view) {}, [] {});
    const auto start = std::chrono::steady_clock::now();
    // Sends without waiting for deliveries in between; they are counted once io.run() starts
    // below.
    for (int n = 0; n < kMessages; ++n)
        sender->send(testing::broadcast_frame(kTopic, "e", testing::stamp_json(0, n)));
    io.run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (delivered < expected) std::cerr << "only " << delivered << " of " << expected << '\n';
    return static_cast<double>(delivered) / took.count();
}

std::string signed_up_token(std::uint16_t port) {
    const std::string key(quillmoth::build_config::kPublishableKey);
    const auto answer = testing::send_request(
        port, boost::beast::http::verb::post, "/auth/v1/signup",
        nlohmann::json{{"email", "bench@example.com"}, {"password", "correct horse"}}.dump(),
        {{"apikey", key}});
    // An answer without a token gives an empty string here instead of an exception.
    return nlohmann::json::parse(answer.body()).value("access_token", "");
}

// kWriters writers, each inserting kWritesPerWriter rows through the process of `ports` its
// turn gives it; answers rows written per second.
double writes_per_second(const std::vector<std::uint16_t>& ports, const std::string& token) {
    const testing::Headers headers{
        {"apikey", std::string(quillmoth::build_config::kPublishableKey)},
        {"authorization", "Bearer " + token}};
    // Shared by all writer threads, hence atomic.
    std::atomic<int> written = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> writers;
        for (int w = 0; w < kWriters; ++w) {
            // The port is copied into the lambda when the thread is made, since it depends on the
            // loop variable. Four writers over two ports put two on each process.
            writers.emplace_back([&, port = ports[w % ports.size()]] {
                for (int i = 0; i < kWritesPerWriter; ++i) {
                    const auto answer = testing::send_request(port, boost::beast::http::verb::post,
                                                              "/rest/v1/user_brushes",
                                                              R"({"name":"bench"})", headers);
                    // Only rows the server reports as created count towards the rate, at most 600
                    // a run; a refused insert costs time but adds nothing.
                    if (answer.result() == boost::beast::http::status::created) ++written;
                }
            });
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return written / took.count();
}

}  // namespace

int main(int, char** argv) {
    const char* url = bench::postgres_url(argv);
    if (!url) return 1;
    {
        // Migrations finish, and this connection closes, before either process starts on the
        // database.
        postgres::PgConnection connection(url);
        postgres::apply_postgres_migrations(connection);
    }
    // Declared before the processes so that it is destroyed after them, while they may still use
    // the directory.
    const testing::TempDir dir;
    const Process first(dir.path() / "data", url);
    const Process second(dir.path() / "data", url);

    // The second process is already running during this measurement, only without clients, so both
    // runs share the machine with the same processes.
    const double one = deliveries_per_second({first.port});
    const double two = deliveries_per_second({first.port, second.port});
    std::printf("realtime fan-out, %d subscribers, %d broadcasts from one sender\n", kSubscribers,
                kMessages);
    std::printf("  all subscribers on one process:      %10.0f deliveries/s\n", one);
    std::printf("  subscribers over two processes:      %10.0f deliveries/s\n", two);
    std::printf("  two processes / one: %.2fx\n", two / one);

    // The account is made through the first process, but the last run also presents its token to
    // the second one.
    const std::string token = signed_up_token(first.port);
    const double writes_one = writes_per_second({first.port}, token);
    const double writes_two = writes_per_second({first.port, second.port}, token);
    std::printf("table writes, %d writers, %d inserts each\n", kWriters, kWritesPerWriter);
    std::printf("  through one process:                 %10.0f writes/s\n", writes_one);
    std::printf("  through two processes:               %10.0f writes/s\n", writes_two);
    std::printf("  two processes / one: %.2fx\n", writes_two / writes_one);
    return 0;
}
