// Starts the real quillmoth-backend program and talks to it over TCP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/build_config.hpp"
#include "temp_dir.hpp"

namespace quillmoth::backend {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The backend as a child process whose standard output is read line by line.
class BackendProcess {
  public:
    explicit BackendProcess(const std::filesystem::path& data_dir) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(QM_BACKEND_BINARY, QM_BACKEND_BINARY, "--port", "0", "--data-dir",
                  data_dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~BackendProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_) fclose(out_);
    }
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    std::string read_line() {
        std::string line;
        for (int c = fgetc(out_); c != EOF && c != '\n'; c = fgetc(out_)) {
            line.push_back(static_cast<char>(c));
        }
        return line;
    }

    int terminate_and_wait() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

http::response<http::string_body> get(std::uint16_t port, std::string_view target) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    http::request<http::empty_body> request{http::verb::get,
                                            beast::string_view(target.data(), target.size()), 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response;
}

TEST(BackendProcess, ServesHealthAndTheRealtimeSocketOnItsAnnouncedPortAndStopsCleanly) {
    const testing::TempDir dir;
    const auto data_dir = dir.path() / "data";
    BackendProcess backend(data_dir);

    const std::string line = backend.read_line();
    const std::string prefix = "quillmoth-backend listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const auto port = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
    ASSERT_GT(port, 0);

    const auto response = get(port, "/health");
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(nlohmann::json::parse(response.body())["status"], "ok");
    EXPECT_TRUE(std::filesystem::exists(data_dir / Database::kFileName));

    asio::io_context io;
    beast::websocket::stream<asio::ip::tcp::socket> socket(io);
    socket.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
    beast::websocket::stream<asio::ip::tcp::socket> keyless(io);
    keyless.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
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
    EXPECT_EQ(reply["ref"], "1");
    EXPECT_EQ(reply["payload"]["status"], "ok");

    EXPECT_EQ(backend.terminate_and_wait(), 0);
}

}  // namespace
}  // namespace quillmoth::backend
