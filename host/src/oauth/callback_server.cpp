/*
 * Listens on the loopback interface for the browser redirect that ends an OAuth sign-in and passes
 * the resulting URL to a CallbackSink. The constructor opens the listening socket and a pipe;
 * serve() then blocks in poll on both and handles one connection at a time until stop() writes to
 * the pipe. Each connection gets a single read and at most one short answer, and only a target
 * accepted by is_callback_target reaches the sink.
 */
#include "quillmoth/oauth/callback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "quillmoth/oauth/callback_http.hpp"

namespace quillmoth::oauth {
namespace {

constexpr std::size_t kMaxRequestBytes = 8192;
constexpr timeval kSocketTimeout{5, 0};

// Reads errno on entry, so a caller must not let another call change it first.
[[noreturn]] void throw_system_error(const char* what) {
    throw std::system_error(errno, std::system_category(), what);
}

class ScopedFd {
  public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ~ScopedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

void send_ignoring_failure(int fd, std::string_view bytes) {
    // One write, as the answer is small; MSG_NOSIGNAL keeps a vanished peer from killing us.
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

}  // namespace

CallbackServer::CallbackServer(std::uint16_t port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw_system_error("socket");
    const int enable = 1;
    (void)::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof enable);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, SOMAXCONN) != 0) {
        // close() may overwrite errno, so the bind or listen error is carried across it into the
        // exception.
        const int saved = errno;
        ::close(listen_fd_);
        errno = saved;
        throw_system_error("bind");
    }
    // Port 0 lets the kernel pick a free port, so the bound number is read back for use in the
    // callback URL.
    socklen_t length = sizeof address;
    (void)::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::array<int, 2> wake{};
    if (::pipe2(wake.data(), O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        throw_system_error("pipe");
    }
    wake_read_fd_ = wake[0];
    wake_write_fd_ = wake[1];
}

CallbackServer::~CallbackServer() {
    ::close(listen_fd_);
    ::close(wake_read_fd_);
    ::close(wake_write_fd_);
}

// The byte is never read, so the pipe stays readable and a stop() made before serve() still ends
// it at its first poll.
void CallbackServer::stop() {
    const char byte = 1;
    (void)::write(wake_write_fd_, &byte, 1);
}

void CallbackServer::serve(CallbackSink& sink) {
    for (;;) {
        std::array<pollfd, 2> watched{{{listen_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        // Tested before accepting, so a stop wins over a waiting connection.
        if (watched[1].revents != 0) return;
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;  // a failed accept only loses that connection
        serve_connection(client, sink);
    }
}

void CallbackServer::serve_connection(int client_fd, CallbackSink& sink) const {
    std::string url;
    {
        // Takes over client_fd, so each early return below closes it too.
        const ScopedFd client(client_fd);
        (void)::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &kSocketTimeout,
                           sizeof kSocketTimeout);
        (void)::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &kSocketTimeout,
                           sizeof kSocketTimeout);
        std::array<char, kMaxRequestBytes> buffer{};
        // Only what this one call returns is examined. A client silent for five seconds makes it
        // fail, which drops the connection and frees the serve loop for the next one.
        const ssize_t received = ::recv(client.get(), buffer.data(), buffer.size(), 0);
        if (received <= 0) return;
        const auto target =
            request_target(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
        if (!target || !is_callback_target(*target)) {
            send_ignoring_failure(client.get(), not_found_response());
            return;
        }
        url = callback_url(port_, *target);
        send_ignoring_failure(client.get(), signed_in_response());
    }
    // The browser has its answer and the connection is closed before the window is disturbed.
    sink.raise_main_window();
    sink.emit_callback(url);
}

}  // namespace quillmoth::oauth
