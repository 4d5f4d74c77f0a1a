/*
 * Counts open connections per address and bytes waiting to be sent, under one mutex. A ticket's
 * deleter gives its connection back.
 */
#include "quillmoth/backend/socket_budget.hpp"

namespace quillmoth::backend {

// Null means the address is full. Copies of a ticket share one place.
SocketBudget::Ticket SocketBudget::admit(const boost::asio::ip::address& address) {
    std::string key = address.to_string();
    {
        const std::lock_guard lock(mutex_);
        std::size_t& count = connections_[key];
        if (count >= max_per_address_) return nullptr;
        ++count;
    }
    // The ticket keeps the budget alive: sockets may outlive whoever made them.
    return Ticket(static_cast<const void*>(this),
                  [self = shared_from_this(), key = std::move(key)](const void*) {
                      const std::lock_guard lock(self->mutex_);
                      const auto found = self->connections_.find(key);
                      if (found != self->connections_.end() && --found->second == 0) {
                          self->connections_.erase(found);
                      }
                  });
}

bool SocketBudget::reserve(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    // All or nothing: a refused call changes no count.
    if (queued_bytes_ + bytes > max_queued_bytes_) return false;
    queued_bytes_ += bytes;
    return true;
}

// Adds without testing the limit, so the total may exceed it and reserve then refuses.
void SocketBudget::charge(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    queued_bytes_ += bytes;
}

void SocketBudget::release(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    // Capped at the current total, because an unsigned count would wrap around below zero.
    queued_bytes_ -= std::min(bytes, queued_bytes_);
}

}  // namespace quillmoth::backend
