#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "quillmoth/backend/realtime/frames.hpp"
#include "quillmoth/backend/realtime/hub.hpp"
#include "quillmoth/backend/realtime/protocol.hpp"
#include "quillmoth/backend/socket_budget.hpp"

namespace quillmoth::backend::realtime {

// One upgraded realtime socket. Frames for it are queued from any thread and written in batches;
// a socket whose queue outgrows the limits is dropped rather than allowed to hold memory.
class Connection : public Peer, public std::enable_shared_from_this<Connection> {
  public:
    // `budget` (none: only this socket's own limits) bounds the frames waiting in all sockets;
    // `ticket` is this socket's place among its address's connections.
    Connection(boost::asio::ip::tcp::socket socket, WireFormat format, Hub& hub,
               const TokenCheck& check_token, const Limits& limits,
               std::shared_ptr<SocketBudget> budget = {}, SocketBudget::Ticket ticket = {});

    void start();
    void send(Frame frame) override;
    WireFormat format() const override { return format_; }
    // Sends a close frame after what is queued, then closes (from any thread).
    void close_gracefully(std::uint16_t code, std::string reason);
    void revoked(const std::string& topic, const std::string& reason) override;
    // Closes the channels opened with a token of these sessions (from any thread).
    void end_sessions(std::vector<std::string> session_ids);

  private:
    void read_next();
    void handle(const InboundFrame& frame);
    // An error reply to a message that could not be read or acted on.
    void refuse_message(std::string_view reason);
    void write_next();
    void schedule_tick();
    void close_now();
    void leave_channels();
    bool admit_locked(std::size_t bytes);
    void release_locked(std::size_t bytes);

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    WireFormat format_;
    Hub& hub_;
    const TokenCheck& check_token_;
    const Limits& limits_;
    std::shared_ptr<SocketBudget> budget_;
    SocketBudget::Ticket ticket_;
    FrameReader reader_;
    std::optional<ChannelProtocol> protocol_;
    std::array<char, 64 * 1024> read_buffer_{};
    std::chrono::steady_clock::time_point last_heard_;
    std::optional<std::chrono::steady_clock::time_point> writing_since_;  // strand only

    std::mutex queue_mutex_;  // guards the fields below: producers run on any thread
    std::vector<Frame> queue_;
    std::size_t queued_bytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;  // no more frames are accepted
    bool close_after_flush_ = false;

    std::vector<Frame> batch_;  // frames being written (strand only)
    std::string staged_;        // small frames of the batch, back to back (strand only)
    bool closed_ = false;       // strand only
};

}  // namespace quillmoth::backend::realtime
