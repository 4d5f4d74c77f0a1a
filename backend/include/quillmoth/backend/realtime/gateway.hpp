#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "quillmoth/backend/realtime/access.hpp"
#include "quillmoth/backend/realtime/hub.hpp"
#include "quillmoth/backend/socket_budget.hpp"

namespace quillmoth::backend::realtime {

class Connection;

// The path under which clients open the realtime socket.
inline constexpr std::string_view kRealtimeSocketPath = "/realtime/v1/websocket";

// The realtime service: takes upgraded sockets at the realtime path, owns the channel registry,
// and receives the row changes of every write.
class Gateway {
  public:
    Gateway(TokenCheck check_token, ReadCheck can_read, Limits limits = {});

    // Completes the WebSocket handshake of `upgrade` and serves the socket.
    // `ticket` is the socket's place in the budget of all sockets, held while it is open.
    void accept(boost::asio::ip::tcp::socket socket,
                boost::beast::http::request<boost::beast::http::string_body> upgrade,
                SocketBudget::Ticket ticket = {});

    // Frames waiting in every socket's queue count against `budget` too.
    void share_budget(std::shared_ptr<SocketBudget> budget) { budget_ = std::move(budget); }

    void publish(const ChangeEvent& change) { hub_.publish(change); }

    // Stops every channel opened with a token of these sessions: nothing more is delivered to
    // them from now on, and their clients are told the channel closed.
    void end_sessions(const std::vector<std::string>& session_ids);

    // Sockets must name an accepted key in their URL's `apikey` (as the client library does);
    // without a check set, every socket is taken.
    void require_api_key(std::function<bool(std::string_view)> accepted) {
        accept_key_ = std::move(accepted);
    }

    // Who may join which channel (every channel public when unset); set before serving.
    void set_channel_rule(ChannelRule rule) { hub_.set_rule(std::move(rule)); }

    // Closes every socket with "going away" and refuses new ones.
    void shutdown();

    Hub& hub() { return hub_; }
    const Limits& limits() const { return limits_; }
    const TokenCheck& token_check() const { return check_token_; }

  private:
    void serve(boost::asio::ip::tcp::socket socket, WireFormat format, SocketBudget::Ticket ticket);

    TokenCheck check_token_;
    std::function<bool(std::string_view)> accept_key_;
    Limits limits_;
    std::shared_ptr<SocketBudget> budget_;
    Hub hub_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::weak_ptr<Connection>> connections_;
};

}  // namespace quillmoth::backend::realtime
