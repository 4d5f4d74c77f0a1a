#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/backend/realtime/access.hpp"
#include "quillmoth/backend/realtime/wire.hpp"

namespace quillmoth::backend::realtime {

// An encoded WebSocket frame, shared by every subscriber it is delivered to.
using Frame = std::shared_ptr<const std::string>;

// One client socket as the hub sees it. `send` may be called from any thread; it queues the frame
// (or drops the socket when its queue is full) and never blocks on the network.
class Peer {
  public:
    virtual ~Peer() = default;
    virtual void send(Frame frame) = 0;
    virtual WireFormat format() const = 0;
    // The hub took the peer out of `topic`; the peer tells its client the channel closed.
    virtual void revoked(const std::string& /*topic*/, const std::string& /*reason*/) {}
};

// A database-change subscription of one channel: schema public, one table, one event kind and
// an optional "column=eq.value" row filter.
struct ChangeBinding {
    std::int64_t id = 0;
    std::string event;  // INSERT, UPDATE, DELETE or *
    std::string table;
    std::optional<std::string> filter_column;
    std::string filter_value;
};

struct Membership {
    std::shared_ptr<Peer> peer;
    std::optional<std::string> join_ref;
    std::string user_id;     // empty: anonymous
    std::string session_id;  // the sign-in session whose token opened the channel
    bool receive_own_broadcasts = false;
    bool listens = true;       // receives broadcasts, presence and row changes
    std::string live_session;  // held only while the user takes part in this live session
    std::string presence_key;
    std::vector<ChangeBinding> bindings;
};

// One committed row change as the write path reports it.
struct ChangeEvent {
    std::string table;
    std::string type;           // INSERT, UPDATE or DELETE
    nlohmann::json record;      // null for DELETE
    nlohmann::json old_record;  // null for INSERT
    std::string commit_timestamp;
};

// The other backend processes serving the same database, told what happens on this process's
// sockets. The hub calls it under its lock, so an implementation only queues the news.
class ClusterLink {
  public:
    virtual ~ClusterLink() = default;
    virtual void broadcast(const std::string& topic, const UserBroadcast& message) = 0;
    // A presence entry of this process was set (or replaced); `meta` carries its phx_ref.
    virtual void tracked(const std::string& topic, const std::string& key,
                         const nlohmann::json& meta) = 0;
    // The last entry of this process with `key` left the topic.
    virtual void untracked(const std::string& topic, const std::string& key) = 0;
};

// The channel registry: who is subscribed to which topic, the presence of each topic, and the
// fan-out of broadcasts, presence differences and row changes. Thread-safe; a peer's frames are
// queued in the order the hub produced them, so each sender's messages arrive in order.
class Hub {
  public:
    explicit Hub(ReadCheck can_read, ChannelRule rule = open_channel)
        : can_read_(std::move(can_read)), rule_(std::move(rule)) {}

    // Replaces the read rule of row changes; call before any socket is served.
    void set_read_check(ReadCheck can_read) { can_read_ = std::move(can_read); }
    // Replaces the channel rule; call before any socket is served.
    void set_rule(ChannelRule rule) { rule_ = std::move(rule); }
    // What `user_id` may do on `subtopic` (the topic without its "realtime:" prefix).
    ChannelVerdict decide(std::string_view subtopic, const std::string& user_id,
                          bool private_join) const {
        return rule_(subtopic, user_id, private_join);
    }

    // Adds (or replaces) the peer's membership of `topic`, queues `reply` to it and then the
    // topic's presence state.
    void join(const std::string& topic, Membership member, const Frame& reply);
    void leave(const std::string& topic, const Peer* peer);
    void leave_all(const Peer* peer);
    void set_user(const std::string& topic, const Peer* peer, const std::string& user_id,
                  const std::string& session_id);
    // Removes at once every membership opened with a token of these sessions, so nothing more
    // reaches them; their sockets close the channels themselves.
    void end_sessions(const std::vector<std::string>& session_ids);

    // Fans a member's broadcast out to the topic's listeners; a sender that is not (or no longer)
    // a member reaches nobody.
    void broadcast(const std::string& topic, const Peer* sender, const UserBroadcast& message);

    // Sets (or replaces) the peer's presence state on the topic; every member gets the difference.
    void track(const std::string& topic, const Peer* peer, const nlohmann::json& state);
    void untrack(const std::string& topic, const Peer* peer);

    // Delivers a row change, then takes out of the live session's channels every member the
    // change left without a place in it.
    void publish(const ChangeEvent& change);

    std::size_t member_count(const std::string& topic) const;

    // From now on (until unlinked with nullptr) the other processes hear of this process's
    // broadcasts and presence; `link` must outlive the link.
    void link_cluster(ClusterLink* link);
    // A broadcast sent on another process reaches this process's listeners of the topic.
    void deliver_remote_broadcast(const std::string& topic, const UserBroadcast& message);
    // Presence entries of other processes (`origin` is the process), shown to members here.
    void remote_track(const std::string& origin, const std::string& topic, const std::string& key,
                      const nlohmann::json& meta);
    void remote_untrack(const std::string& origin, const std::string& topic,
                        const std::string& key);

  private:
    struct PresenceEntry {
        std::string origin;  // another process's id; empty for a socket of this process
        const Peer* peer = nullptr;
        std::string key;
        std::string phx_ref;
        nlohmann::json meta;  // the tracked state with phx_ref
    };
    struct Topic {
        std::vector<Membership> members;
        std::vector<PresenceEntry> presence;
    };

    void leave_locked(const std::string& topic, const Peer* peer);
    void deliver_change(const ChangeEvent& change);
    void revoke_left(const std::string& live_session);
    void send_presence_diff_locked(const std::string& topic, const Topic& state,
                                   const nlohmann::json& joins, const nlohmann::json& leaves);
    std::optional<PresenceEntry> remove_presence_locked(Topic& state, const Peer* peer);
    void untrack_locked(const std::string& topic, Topic& state, const Peer* peer);
    void deliver_broadcast_locked(const std::string& topic, const Topic& state, const Peer* sender,
                                  const UserBroadcast& message);

    ReadCheck can_read_;
    ChannelRule rule_;
    mutable std::mutex mutex_;
    std::map<std::string, Topic> topics_;
    std::uint64_t next_presence_ref_ = 1;
    ClusterLink* cluster_ = nullptr;
};

}  // namespace quillmoth::backend::realtime
