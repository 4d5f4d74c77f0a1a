#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "quillmoth/backend/realtime/access.hpp"
#include "quillmoth/backend/realtime/hub.hpp"
#include "quillmoth/backend/realtime/wire.hpp"

namespace quillmoth::backend::realtime {

// The channel protocol of one socket: joins and leaves, heartbeats, token updates, broadcasts and
// presence. Called on the socket's own strand only; answers go out through the peer's queue.
class ChannelProtocol {
  public:
    ChannelProtocol(Hub& hub, TokenCheck check_token, const Limits& limits,
                    std::weak_ptr<Peer> self);

    void on_message(const InboundMessage& message, std::int64_t now);
    // Closes every channel whose access token expired before `now`.
    void expire(std::int64_t now);
    // Closes the channel the hub took this socket out of, telling the client why.
    void revoke(const std::string& topic, const std::string& reason);
    // Closes every channel opened with a token of these (signed-out) sessions.
    void end_sessions(const std::vector<std::string>& session_ids);
    // The socket is gone: leave every channel (presence leaves reach the other members).
    void on_closed();

  private:
    struct Channel {
        std::optional<std::string> join_ref;
        Identity identity;
        bool ack = false;
        ChannelGrant grant;
    };

    void join(const InboundMessage& message, std::int64_t now);
    void leave(const InboundMessage& message);
    void update_token(const InboundMessage& message, Channel& channel, std::int64_t now);
    void presence(const InboundMessage& message);
    void close_channel(const std::string& topic, const std::string& reason);
    void reply(const InboundMessage& message, std::string_view status,
               const nlohmann::json& response);
    std::optional<std::variant<Identity, TokenRefused>> identify(const nlohmann::json& token,
                                                                 std::int64_t now) const;

    Hub& hub_;
    TokenCheck check_token_;
    const Limits& limits_;
    std::weak_ptr<Peer> self_;
    std::map<std::string, Channel> channels_;
};

}  // namespace quillmoth::backend::realtime
