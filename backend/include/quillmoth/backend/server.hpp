#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <memory>

#include "quillmoth/backend/realtime/gateway.hpp"
#include "quillmoth/backend/service.hpp"
#include "quillmoth/backend/socket_budget.hpp"

namespace quillmoth::backend {

// Requests that hash passwords take tens of milliseconds and much memory each: they are answered
// on these threads, with a bounded number waiting, so the I/O threads keep answering the rest.
struct PasswordLane {
    boost::asio::thread_pool threads{2};
    std::atomic<std::size_t> waiting{0};
};

// The HTTP service on 127.0.0.1. It never binds another interface: the local backend serves only
// this machine.
class SlowWork;

class Server {
  public:
    Server(boost::asio::io_context& io, Service& service, realtime::Gateway& realtime,
           std::uint16_t port);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }
    void start();
    void stop();

  private:
    void accept_next();
    void admit(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& io_;
    Service& service_;
    realtime::Gateway& realtime_;
    std::unique_ptr<SlowWork> slow_work_;   // slow answers run off the I/O threads
    std::shared_ptr<SocketBudget> budget_;  // shared with the realtime sockets
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    PasswordLane password_lane_;
};

}  // namespace quillmoth::backend
