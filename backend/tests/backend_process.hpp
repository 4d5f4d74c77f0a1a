/*
 * Runs the backend program for a test and talks to it over HTTP on the loopback address.
 * RunningBackend starts a BackendProcess on a new data folder, takes the port from the line the
 * child prints, and hands that port to send_request for each call. The child's output comes
 * through a pipe, so the port has to be read before a request can be sent. The child is reaped
 * either by an explicit stop or by the destructor.
 */
#pragma once
// The real quillmoth-backend program as a child process, and a plain HTTP client to talk to it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.hpp"

namespace quillmoth::backend::testing {

// The backend as a child process whose standard output is read line by line.
class BackendProcess {
  public:
    explicit BackendProcess(const std::filesystem::path& data_dir,
                            std::vector<std::string> options = {}) {
        // Port 0 makes the system pick a free port, so several backends can run side by side;
        // read_port then finds out which one.
        std::vector<std::string> args{QM_BACKEND_BINARY, "--port", "0", "--data-dir",
                                      data_dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        // These pointers refer to the characters inside args, so args must stay unchanged until
        // execv, which needs the null pointer to find the end.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(QM_BACKEND_BINARY, argv.data());
            // Reached when execv fails. _exit skips the exit handlers and buffered output copied
            // from the test program.
            _exit(127);
        }
        // If the parent kept this write end open, read_line would not see the end of the output
        // after the child's death.
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~BackendProcess() {
        // A child already stopped has pid_ -1 and must be skipped, since kill with -1 signals
        // every process the user may signal.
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

    // The port of the announcement line, 0 when the first line is something else.
    std::uint16_t read_port() {
        const std::string line = read_line();
        const std::string prefix = "quillmoth-backend listening on http://127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) return 0;
        return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
    }

    int terminate_and_wait() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Ends the process as a crash would: no clean-up of its own.
    void kill_at_once() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

using Headers = std::vector<std::pair<std::string, std::string>>;
using Answer = boost::beast::http::response<boost::beast::http::string_body>;

// One request on a fresh connection, answered in full.
inline Answer send_request(std::uint16_t port, boost::beast::http::verb method,
                           const std::string& target, const std::string& body = {},
                           const Headers& headers = {}) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) request.set(name, value);
    if (!body.empty()) request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit of 8 MB so that large answers can be read.
    parser.body_limit(256u * 1024 * 1024);
    http::read(socket, buffer, parser);
    return parser.release();
}

// A fresh backend in a folder of its own, started and listening.
struct RunningBackend {
    // Member order matters: data_dir, process and port each build on the member before.
    // Destruction runs backwards, so the process is dead before dir goes.
    TempDir dir;
    std::filesystem::path data_dir = dir.path() / "data";
    BackendProcess process{data_dir};
    std::uint16_t port = process.read_port();

    Answer send(boost::beast::http::verb method, const std::string& target,
                const std::string& body = {}, const Headers& headers = {}) const {
        return send_request(port, method, target, body, headers);
    }
};

}  // namespace quillmoth::backend::testing
