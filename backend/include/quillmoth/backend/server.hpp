#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>

#include "quillmoth/backend/realtime/gateway.hpp"
#include "quillmoth/backend/service.hpp"
#include "quillmoth/backend/socket_budget.hpp"

namespace quillmoth::backend {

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
};

}  // namespace quillmoth::backend
