// Several real quillmoth-backend processes serving one PostgreSQL database: what a socket on one
// of them sends or sets reaches sockets on the others, and a process that crashes leaves the
// others serving without its presence.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "../backend_process.hpp"
#include "pg_test_cluster.hpp"
#include "quillmoth/build_config.hpp"

namespace quillmoth::backend::testing {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

const std::string kApiKey(build_config::kPublishableKey);

// A backend process on the shared database. The processes share one data folder too, so a token
// one of them signs is good on the others; the first creates the folder's secrets.
struct Process {
    Process(const std::filesystem::path& data_dir, const std::string& url)
        : process(data_dir, {"--database", url}), port(process.read_port()) {}

    bool healthy() const {
        return send_request(port, http::verb::get, "/health").result() == http::status::ok;
    }

    BackendProcess process;
    std::uint16_t port;
};

// A realtime socket speaking the client library's JSON object messages.
class Socket {
  public:
    Socket(asio::io_context& io, std::uint16_t port) : socket_(io) {
        socket_.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
        socket_.handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" + kApiKey + "&vsn=1.0.0");
    }

    void send(const std::string& topic, const std::string& event, const json& payload) {
        socket_.write(asio::buffer(json{
            {"topic", topic},
            {"event", event},
            {"payload", payload},
            {"ref", std::to_string(++ref_)},
            {"join_ref", "1"}}.dump()));
    }
    // Joins and waits for the answer, so that what is sent from now on reaches the socket.
    void join(const std::string& topic, const json& config, const std::string& token = "") {
        json payload = {{"config", config}};
        if (!token.empty()) payload["access_token"] = token;
        send(topic, "phx_join", payload);
        const json reply = next("phx_reply");
        ASSERT_EQ(reply["payload"]["status"], "ok") << reply.dump();
    }
    void broadcast(const std::string& topic, const json& payload) {
        send(topic, "broadcast", {{"type", "broadcast"}, {"event", "e"}, {"payload", payload}});
    }
    void track(const std::string& topic, const json& state) {
        send(topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", state}});
    }

    // The next message of `event`, skipping the others; the test's time limit ends a wait for
    // one that never comes.
    json next(const std::string& event) { return next_of({event}); }
    json next_of(const std::vector<std::string>& events) {
        for (;;) {
            beast::flat_buffer frame;
            socket_.read(frame);
            json message = json::parse(beast::buffers_to_string(frame.data()));
            if (std::find(events.begin(), events.end(), message["event"]) != events.end())
                return message;
        }
    }

    void close() { socket_.close(beast::websocket::close_code::normal); }

  private:
    beast::websocket::stream<asio::ip::tcp::socket> socket_;
    int ref_ = 1;
};

class BackendProcesses : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { postgres::testing::migrated_database("qm_processes"); }
    static std::string url() { return postgres::testing::database_url("qm_processes"); }
    std::unique_ptr<Process> start() { return std::make_unique<Process>(data_dir, url()); }

    TempDir dir;
    const std::filesystem::path data_dir = dir.path() / "data";
    asio::io_context io;
};

TEST_F(BackendProcesses, AWriteThroughOneProcessReachesASubscriberOnTheOther) {
    const auto first = start();
    const auto second = start();
    const Answer signed_up =
        send_request(first->port, http::verb::post, "/auth/v1/signup",
                     json{{"email", "ana@example.com"}, {"password", "correct horse"}}.dump(),
                     {{"apikey", kApiKey}});
    ASSERT_EQ(signed_up.result(), http::status::ok) << signed_up.body();
    const std::string token = json::parse(signed_up.body())["access_token"];
    const json changes = {
        {"postgres_changes", {{{"event", "*"}, {"schema", "public"}, {"table", "user_brushes"}}}}};
    // Row changes are offered in the order the sockets joined, so the stranger's turn comes
    // before ana's.
    Socket stranger(io, first->port), ana(io, first->port);
    stranger.join("realtime:brushes", changes);
    ana.join("realtime:brushes", changes, token);

    const Answer written = send_request(
        second->port, http::verb::post, "/rest/v1/user_brushes", json{{"name", "ink"}}.dump(),
        {{"apikey", kApiKey}, {"authorization", "Bearer " + token}});
    ASSERT_EQ(written.result(), http::status::created) << written.body();
    const json change = ana.next("postgres_changes");
    EXPECT_EQ(change["payload"]["data"]["type"], "INSERT");
    EXPECT_EQ(change["payload"]["data"]["record"]["name"], "ink");
    // The subscriber without a user may not read the row: a broadcast sent after the write is
    // the first thing it hears.
    ana.broadcast("realtime:brushes", {{"after", true}});
    EXPECT_EQ(stranger.next_of({"broadcast", "postgres_changes"})["event"], "broadcast");
}

TEST_F(BackendProcesses, ABroadcastReachesSocketsOnTheOtherProcessInOrder) {
    const auto first = start();
    const auto second = start();
    Socket sender(io, first->port), near(io, first->port), far(io, second->port);
    for (Socket* socket : {&sender, &near, &far}) socket->join("realtime:room", json::object());

    for (int n = 0; n < 50; ++n) sender.broadcast("realtime:room", {{"n", n}});
    for (Socket* receiver : {&near, &far}) {
        for (int n = 0; n < 50; ++n) {
            EXPECT_EQ(receiver->next("broadcast")["payload"]["payload"]["n"], n);
        }
    }
}

TEST_F(BackendProcesses, PresenceJoinsAndLeavesAcrossProcesses) {
    const auto first = start();
    const auto second = start();
    Socket ana(io, first->port), watcher(io, second->port);
    watcher.join("realtime:live", json::object());
    ana.join("realtime:live", {{"presence", {{"key", "ana"}}}});
    ana.track("realtime:live", {{"name", "Ana"}});

    const json joined = watcher.next("presence_diff");
    EXPECT_EQ(joined["payload"]["joins"]["ana"]["metas"][0]["name"], "Ana");
    Socket late(io, second->port);
    late.join("realtime:live", json::object());
    EXPECT_TRUE(late.next("presence_state")["payload"].contains("ana"));

    ana.close();
    EXPECT_TRUE(watcher.next("presence_diff")["payload"]["leaves"].contains("ana"));
}

TEST_F(BackendProcesses, AKilledProcessLeavesTheOtherServingAndItsPresenceGone) {
    auto doomed = start();
    const auto survivor = start();
    Socket ana(io, doomed->port), watcher(io, survivor->port);
    watcher.join("realtime:live", json::object());
    ana.join("realtime:live", {{"presence", {{"key", "ana"}}}});
    ana.track("realtime:live", {{"name", "Ana"}});
    ASSERT_TRUE(watcher.next("presence_diff")["payload"]["joins"].contains("ana"));

    doomed->process.kill_at_once();
    EXPECT_TRUE(watcher.next("presence_diff")["payload"]["leaves"].contains("ana"));
    EXPECT_TRUE(survivor->healthy());
    Socket late(io, survivor->port);
    late.join("realtime:live", json::object());
    EXPECT_FALSE(late.next("presence_state")["payload"].contains("ana"));
}

}  // namespace
}  // namespace quillmoth::backend::testing
