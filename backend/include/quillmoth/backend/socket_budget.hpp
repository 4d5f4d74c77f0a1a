#pragma once

#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quillmoth::backend {

// What all sockets together may hold: a few connections per client address, and the bytes that
// wait to be sent (HTTP answers and realtime frames) across every socket. One client cannot
// starve the others of connections or fill the memory with answers it never reads.
class SocketBudget : public std::enable_shared_from_this<SocketBudget> {
  public:
    static constexpr std::size_t kMaxConnectionsPerAddress = 256;
    static constexpr std::size_t kMaxQueuedBytes = 256u * 1024 * 1024;

    explicit SocketBudget(std::size_t max_per_address = kMaxConnectionsPerAddress,
                          std::size_t max_queued_bytes = kMaxQueuedBytes)
        : max_per_address_(max_per_address), max_queued_bytes_(max_queued_bytes) {}

    // A place for one more connection from `address`, held until the ticket goes; none when
    // the address has all its places.
    using Ticket = std::shared_ptr<const void>;
    Ticket admit(const boost::asio::ip::address& address);

    // Bytes about to wait in a send queue; false when the budget is spent.
    bool reserve(std::size_t bytes);
    // Bytes that must wait whatever the budget (a close frame, a socket's only frame).
    void charge(std::size_t bytes);
    void release(std::size_t bytes);

  private:
    std::size_t max_per_address_;
    std::size_t max_queued_bytes_;
    std::mutex mutex_;
    std::map<std::string, std::size_t, std::less<>> connections_;
    std::size_t queued_bytes_ = 0;
};

}  // namespace quillmoth::backend
