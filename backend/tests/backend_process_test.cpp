// Starts the real quillmoth-backend program and talks to it over TCP.
#include "backend_process.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/build_config.hpp"

namespace quillmoth::backend {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using testing::BackendProcess;

// Follows one backend through its whole life: start, health check, files on disk, realtime
// heartbeat, then SIGTERM.
TEST(BackendProcess, ServesHealthAndTheRealtimeSocketOnItsAnnouncedPortAndStopsCleanly) {
    const testing::TempDir dir;
    const auto data_dir = dir.path() / "data";
    BackendProcess backend(data_dir);

    const std::uint16_t port = backend.read_port();
    // Port 0 means the announcement was not the first line, and nothing after this could connect.
    ASSERT_GT(port, 0);

    const auto response = testing::send_request(port, http::verb::get, "/health");
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(nlohmann::json::parse(response.body())["status"], "ok");
    EXPECT_TRUE(std::filesystem::exists(data_dir / Database::kFileName));
    // Password hashes and sketches: the folder and every database file are the owner's alone.
    const auto mode = [](const std::filesystem::path& path) {
        // The mask drops the set-user-id, set-group-id and sticky bits, leaving the nine read,
        // write and execute bits to compare.
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(data_dir), std::filesystem::perms::owner_all);
    // SQLite keeps the -wal and -shm files beside an open database and normally removes them on
    // the last close, so this runs while the backend is up. A missing file fails too: its unknown
    // permissions masked give 0777, not 0600.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const auto file = data_dir / (std::string(Database::kFileName) + suffix);
        EXPECT_EQ(mode(file),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }

    asio::io_context io;
    beast::websocket::stream<asio::ip::tcp::socket> socket(io);
    socket.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
    beast::websocket::stream<asio::ip::tcp::socket> keyless(io);
    keyless.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
    // The same address without an apikey: the server must refuse the upgrade, which Beast reports
    // as an exception.
    EXPECT_THROW(keyless.handshake("127.0.0.1", "/realtime/v1/websocket?vsn=1.0.0"),
                 boost::system::system_error);
    socket.handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" +
                                      std::string(build_config::kPublishableKey) + "&vsn=1.0.0");
    socket.text(true);
    socket.write(asio::buffer(
        std::string(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})")));
    beast::flat_buffer frame;
    socket.read(frame);
    const auto reply = nlohmann::json::parse(beast::buffers_to_string(frame.data()));
    EXPECT_EQ(reply["event"], "phx_reply");
    // The reply repeats the ref of the request, which is how a client matches the two.
    EXPECT_EQ(reply["ref"], "1");
    EXPECT_EQ(reply["payload"]["status"], "ok");

    // The websocket is still open here, so an open client must not keep the backend from exiting.
    // Dying from SIGTERM itself would give 128 + 15 = 143 instead of 0.
    EXPECT_EQ(backend.terminate_and_wait(), 0);
}

TEST(BackendProcess, AnswersASessionLinkWithAGuardedPageOnHowToJoin) {
    const testing::RunningBackend backend;
    // 32 hex digits in both cases, so the page must accept upper-case letters in a link.
    const std::string token = "0123456789abcdef0123456789ABCDEF";
    struct Case {
        http::verb method;
        std::string target;
        http::status status;
        std::string says;
    };
    const Case cases[] = {
        {http::verb::get, "/sketch/live/" + token, http::status::ok, "Join live sketch"},
        {http::verb::get, "/sketch/live/<script>", http::status::not_found, "not a live sketch"},
        {http::verb::get, "/sketch/live/", http::status::not_found, "not a live sketch"},
        {http::verb::post, "/sketch/live/" + token, http::status::method_not_allowed, "allowed"},
    };
    // The guard headers are checked on the error pages as well as on the good one, because those
    // also answer to a path the caller chose.
    for (const Case& c : cases) {
        const auto answer = backend.send(c.method, c.target);
        EXPECT_EQ(answer.result(), c.status) << c.target;
        EXPECT_NE(answer.body().find(c.says), std::string::npos) << answer.body();
        EXPECT_EQ(answer[http::field::content_type], "text/html; charset=utf-8");
        EXPECT_NE(answer["Content-Security-Policy"].find("default-src 'none'"), std::string::npos);
        EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ(answer["Referrer-Policy"], "no-referrer");
        // The second target contains this very tag, so a page that repeated the path unescaped
        // would fail here.
        EXPECT_EQ(answer.body().find("<script"), std::string::npos);
    }
    const auto page = backend.send(http::verb::get, "/sketch/live/" + token);
    // The closing tag right after the token shows that the link is printed whole, with nothing
    // added behind it.
    EXPECT_NE(page.body().find("/sketch/live/" + token + "</code>"), std::string::npos);
    EXPECT_NE(page.body().find("Open Quillmoth"), std::string::npos);
}

}  // namespace
}  // namespace quillmoth::backend
