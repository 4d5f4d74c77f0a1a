/*
 * Starts the backend executable as a child on a port the system picks, learns that port from the
 * first line the child prints, and sends it HTTP requests over one loopback connection that stays
 * open. Create the Backend first, build a Connection from its port(), and keep the Backend alive
 * for as long as requests are sent. signed_up_token() makes an account over such a connection, and
 * its result is what later send() calls carry as their bearer token.
 */
#pragma once
// The real quillmoth-backend as a child process, and one keep-alive connection to it, for the
// backend's benchmarks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmoth::backend::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

inline constexpr const char* kKey = "bench-publishable-key";

class Backend {
  public:
    // `database_url`: serve from that PostgreSQL database; empty: SQLite in `dir`.
    explicit Backend(const std::filesystem::path& dir, const std::string& database_url = {}) {
        // The vector holds borrowed pointers; `dir` and `database_url` outlive the constructor's
        // body, so they are still valid when the child calls execv().
        std::vector<const char*> args{QM_BACKEND_BINARY,   "--port", "0", "--data-dir", dir.c_str(),
                                      "--publishable-key", kKey};
        if (!database_url.empty()) {
            args.push_back("--database");
            args.push_back(database_url.c_str());
        }
        // execv() finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(QM_BACKEND_BINARY, const_cast<char* const*>(args.data()));
            // Reached only when execv() fails. _exit() leaves without running the exit handlers or
            // flushing the stdio buffers copied from the parent.
            _exit(127);
        }
        // With the parent's write end closed, a child that dies before printing gives end of file,
        // so fgets() fails instead of blocking forever.
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[256] = {};
        if (!fgets(line, sizeof line, out)) throw std::runtime_error("backend did not start");
        fclose(out);
        const std::string text(line);
        // The port is what follows the last colon: a line ending in ":8123" gives 8123, and stoi()
        // stops at the newline.
        port_ = static_cast<unsigned short>(std::stoi(text.substr(text.rfind(':') + 1)));
    }
    ~Backend() {
        kill(pid_, SIGTERM);
        // Waiting means the process is gone before the caller deletes its data directory.
        waitpid(pid_, nullptr, 0);
    }
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    unsigned short port() const { return port_; }

  private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

class Connection {
  public:
    explicit Connection(unsigned short port) : stream_(io_) {
        stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        stream_.socket().set_option(asio::ip::tcp::no_delay(true));
    }
    http::response<http::string_body> send(http::verb method, const std::string& target,
                                           const std::string& token = {},
                                           const std::string& body = {}) {
        http::request<http::string_body> request{method, target, 11};
        request.set(http::field::host, "127.0.0.1");
        // Without a token the request carries no key and no JSON headers; get_ok() sends its
        // requests this way.
        if (!token.empty()) {
            request.set("apikey", kKey);
            request.set(http::field::authorization, "Bearer " + token);
            request.set(http::field::content_type, "application/json");
            request.set("prefer", "return=representation");
        }
        request.keep_alive(true);
        request.body() = body;
        // Sets Content-Length from the body, so it must follow the assignment of the body.
        request.prepare_payload();
        http::write(stream_, request);
        http::response_parser<http::string_body> parser;
        // Large pictures would exceed the parser's much smaller default limit.
        parser.body_limit(256u * 1024 * 1024);
        http::read(stream_, buffer_, parser);
        return parser.release();
    }
    std::string get_ok(const std::string& target) {
        auto response = send(http::verb::get, target);
        if (response.result() != http::status::ok) throw std::runtime_error(target + " failed");
        return std::move(response.body());
    }

  private:
    asio::io_context io_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

// The access token of a new account made through the sign-up endpoint.
inline std::string signed_up_token(Connection& connection) {
    const auto signup =
        connection.send(http::verb::post, "/auth/v1/signup", kKey,
                        R"({"email":"bench@example.com","password":"bench-password"})");
    // An answer without the field yields a JSON null here, and turning that into a string throws.
    return nlohmann::json::parse(signup.body())["access_token"];
}

}  // namespace quillmoth::backend::bench
