#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// The HTTP service on 127.0.0.1. It never binds another interface: the local backend serves only
// this machine.
class Server {
  public:
    Server(boost::asio::io_context& io, Service& service, std::uint16_t port);

    std::uint16_t port() const { return port_; }
    void start();
    void stop();

  private:
    void accept_next();

    boost::asio::io_context& io_;
    Service& service_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
};

}  // namespace quillmoth::backend
