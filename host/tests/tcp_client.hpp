/*
 * Lets a test speak raw bytes to a server on the same machine. The constructor connects or throws,
 * so an existing object has a connected socket, which the destructor closes. The usual order is to
 * send, finish sending if the server waits for the end, then receive.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmoth::testing {

// A blocking loopback TCP client for talking to servers under test.
class TcpClient {
  public:
    explicit TcpClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            // The destructor does not run when the constructor throws, hence the close by hand
            // just before.
            throw std::runtime_error("connect failed");
        }
    }
    // A copy would close the same descriptor twice.
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;
    ~TcpClient() { ::close(fd_); }

    void send_all(std::string_view bytes) const {
        while (!bytes.empty()) {
            // send may take only part of the bytes, so the loop continues with the rest.
            // MSG_NOSIGNAL turns a closed peer into an error instead of a fatal SIGPIPE.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) throw std::runtime_error("send failed");
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Closes the sending half only; replies can still be received.
    void finish_sending() const { ::shutdown(fd_, SHUT_WR); }
    // Everything until the peer closes.
    [[nodiscard]] std::string receive_all() const {
        std::string received;
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
        return received;
    }

  private:
    int fd_;
};

}  // namespace quillmoth::testing
