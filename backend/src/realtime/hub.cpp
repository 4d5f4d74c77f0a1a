/*
 * Keeps the members and presence of each topic and sends them broadcasts, presence changes and
 * database changes. One mutex guards the registry, and methods ending in _locked expect it to be
 * held. Peers are often sent to under that lock, so a peer's send must not call back into the hub.
 * Checks that may be slow run on copies, outside the lock. A presence entry with an empty origin
 * belongs to a socket of this process; others carry the process they came from.
 */
#include "quillmoth/backend/realtime/hub.hpp"

#include <algorithm>
#include <array>

#include "quillmoth/backend/realtime/live_channels.hpp"

namespace quillmoth::backend::realtime {
namespace {

// Encodes one message at most once per wire format, however many members receive it.
class FrameCache {
  public:
    template <typename Encode>
    explicit FrameCache(Encode encode) : encode_(std::move(encode)) {}

    // The done flag is separate from the frame, so an encoding that gave nothing is not tried
    // again for the next member. The format's value is used as an index and must be 0 or 1.
    std::optional<Frame> get(WireFormat format) {
        const auto index = static_cast<std::size_t>(format);
        if (!done_[index]) {
            done_[index] = true;
            if (auto text = encode_(format)) {
                frames_[index] = std::make_shared<const std::string>(std::move(*text));
            }
        }
        if (!frames_[index]) return std::nullopt;
        // Members share this one string through the pointer; their queues hold no copies of the
        // text.
        return frames_[index];
    }

  private:
    std::function<std::optional<std::string>(WireFormat)> encode_;
    std::array<bool, 2> done_{};
    std::array<Frame, 2> frames_{};
};

// Key "u1" gives {"u1": {"metas": [meta]}}, the shape that both sides of a presence_diff use.
nlohmann::json presence_group(const std::string& key, const nlohmann::json& meta) {
    return {{key, {{"metas", nlohmann::json::array({meta})}}}};
}

// Lets a column be compared with a filter written as text: the number 42 becomes "42", and a
// string stays without quotes. Invalid UTF-8 inside other values is replaced, because dump would
// otherwise throw.
std::string text_of(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The table must match exactly, "*" stands for any event type, and a binding without a filter
// column takes all rows of its table.
bool binding_matches(const ChangeBinding& binding, const ChangeEvent& change) {
    if (binding.table != change.table) return false;
    if (binding.event != "*" && binding.event != change.type) return false;
    if (!binding.filter_column) return true;
    // A deleted row is described by its old record, so filters look there.
    const nlohmann::json& row = change.type == "DELETE" ? change.old_record : change.record;
    if (!row.is_object()) return false;
    const auto value = row.find(*binding.filter_column);
    // A missing column or a null does not match, even when the filter value is the text "null".
    return value != row.end() && !value->is_null() && text_of(*value) == binding.filter_value;
}

}  // namespace

// The reply, the presence state and the new membership happen under one lock, so the client sees
// its reply first and misses no change made after the state it was given.
void Hub::join(const std::string& topic, Membership member, const Frame& reply) {
    const std::lock_guard lock(mutex_);
    // A repeated join replaces the earlier membership, and its presence leaves.
    leave_locked(topic, member.peer.get());
    // Looked up after the leave above, which may have erased the topic and would have left an
    // earlier reference dangling.
    Topic& state = topics_[topic];
    member.peer->send(reply);
    nlohmann::json presence = nlohmann::json::object();
    // A member that may only send hears nobody's presence.
    for (const PresenceEntry& entry : state.presence) {
        // Such a member still gets a presence_state message, with an empty object in it.
        if (!member.listens) break;
        // Entries with the same key share one group: two sockets under "u1" give one "u1" with two
        // metas.
        auto& group = presence[entry.key];
        if (group.is_null()) group = {{"metas", nlohmann::json::array()}};
        group["metas"].push_back(entry.meta);
    }
    member.peer->send(std::make_shared<const std::string>(encode_message(
        member.peer->format(), member.join_ref, std::nullopt, topic, "presence_state", presence)));
    state.members.push_back(std::move(member));
}

void Hub::leave(const std::string& topic, const Peer* peer) {
    const std::lock_guard lock(mutex_);
    leave_locked(topic, peer);
}

void Hub::leave_all(const Peer* peer) {
    const std::lock_guard lock(mutex_);
    // Topics are collected first because leave_locked may erase from topics_, which must not
    // happen while it is being walked.
    std::vector<std::string> joined;
    for (const auto& [topic, state] : topics_) {
        if (std::any_of(state.members.begin(), state.members.end(),
                        [&](const Membership& m) { return m.peer.get() == peer; })) {
            joined.push_back(topic);
        }
    }
    for (const std::string& topic : joined) leave_locked(topic, peer);
}

// Does nothing for an unknown topic or a peer that is not in it, so callers may repeat a leave.
void Hub::leave_locked(const std::string& topic, const Peer* peer) {
    const auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    Topic& state = found->second;
    // Members go before presence, so the leaving peer is not sent the diff about its own
    // departure.
    std::erase_if(state.members, [&](const Membership& m) { return m.peer.get() == peer; });
    untrack_locked(topic, state, peer);
    // A topic with no members stays while it has presence from other processes, so a later join
    // can still show it.
    if (state.members.empty() && state.presence.empty()) topics_.erase(found);
}

// Replaces the user and session stored for a member. Later read checks and session ends go by the
// new values; a peer that is not in the topic changes nothing.
void Hub::set_user(const std::string& topic, const Peer* peer, const std::string& user_id,
                   const std::string& session_id) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    for (Membership& member : found->second.members) {
        if (member.peer.get() != peer) continue;
        member.user_id = user_id;
        member.session_id = session_id;
    }
}

void Hub::end_sessions(const std::vector<std::string>& session_ids) {
    const std::lock_guard lock(mutex_);
    // Copies of the names are kept because the loop below can erase topics. The raw pointers are
    // used for comparison alone.
    std::vector<std::pair<std::string, const Peer*>> ended;
    for (const auto& [topic, state] : topics_) {
        for (const Membership& member : state.members) {
            if (session_among(session_ids, member.session_id)) {
                ended.emplace_back(topic, member.peer.get());
            }
        }
    }
    for (const auto& [topic, peer] : ended) leave_locked(topic, peer);
}

// A sender that is not a member of the topic is ignored. Members here are served first, then the
// other processes through the cluster link.
void Hub::broadcast(const std::string& topic, const Peer* sender, const UserBroadcast& message) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    const auto& members = found->second.members;
    if (std::none_of(members.begin(), members.end(),
                     [&](const Membership& m) { return m.peer.get() == sender; })) {
        return;
    }
    deliver_broadcast_locked(topic, found->second, sender, message);
    // Called under the lock, so other processes are handed broadcasts in the order they were
    // delivered here; the link must therefore return quickly.
    if (cluster_) cluster_->broadcast(topic, message);
}

void Hub::deliver_remote_broadcast(const std::string& topic, const UserBroadcast& message) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    // A null sender matches no member, so none is skipped as the author. The message is not passed
    // to the cluster again, which would send it round in circles.
    if (found != topics_.end()) deliver_broadcast_locked(topic, found->second, nullptr, message);
}

void Hub::deliver_broadcast_locked(const std::string& topic, const Topic& state, const Peer* sender,
                                   const UserBroadcast& message) {
    FrameCache frames([&](WireFormat format) { return encode_broadcast(format, topic, message); });
    for (const Membership& member : state.members) {
        if (!member.listens) continue;
        if (member.peer.get() == sender && !member.receive_own_broadcasts) continue;
        if (auto frame = frames.get(member.peer->format())) member.peer->send(*frame);
    }
}

// Takes out the peer's own entry and returns it, because callers need its key and meta to announce
// the leave. Entries from other processes have no peer and are passed over by the origin test.
std::optional<Hub::PresenceEntry> Hub::remove_presence_locked(Topic& state, const Peer* peer) {
    const auto found =
        std::find_if(state.presence.begin(), state.presence.end(),
                     [&](const PresenceEntry& e) { return e.origin.empty() && e.peer == peer; });
    if (found == state.presence.end()) return std::nullopt;
    PresenceEntry entry = std::move(*found);
    state.presence.erase(found);
    return entry;
}

// Shows a member as present, replacing what it tracked before. A replacement goes out as one diff
// with the old entry under leaves and the new one under joins, so clients do not see a gap.
void Hub::track(const std::string& topic, const Peer* peer, const nlohmann::json& state_in) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    Topic& state = found->second;
    const auto member = std::find_if(state.members.begin(), state.members.end(),
                                     [&](const Membership& m) { return m.peer.get() == peer; });
    // Presence needs a membership, which also supplies the key.
    if (member == state.members.end()) return;
    nlohmann::json leaves = nlohmann::json::object();
    if (auto previous = remove_presence_locked(state, peer)) {
        leaves = presence_group(previous->key, previous->meta);
    }
    PresenceEntry entry{{},
                        peer,
                        member->presence_key,
                        std::to_string(next_presence_ref_++),
                        state_in.is_object() ? state_in : nlohmann::json::object()};
    // Overwrites a phx_ref the client may have sent, so the reference is the hub's own. State that
    // is not an object becomes an object holding just this field.
    entry.meta["phx_ref"] = entry.phx_ref;
    const nlohmann::json joins = presence_group(entry.key, entry.meta);
    // Must come before the entry is moved into the list on the next line.
    if (cluster_) cluster_->tracked(topic, entry.key, entry.meta);
    state.presence.push_back(std::move(entry));
    send_presence_diff_locked(topic, state, joins, leaves);
}

void Hub::untrack(const std::string& topic, const Peer* peer) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    if (found != topics_.end()) untrack_locked(topic, found->second, peer);
}

void Hub::untrack_locked(const std::string& topic, Topic& state, const Peer* peer) {
    const auto left = remove_presence_locked(state, peer);
    // A peer that tracked nothing leaves without a diff and without a word to the cluster.
    if (!left) return;
    send_presence_diff_locked(topic, state, nlohmann::json::object(),
                              presence_group(left->key, left->meta));
    // Another socket here with the same key keeps the key present for the other processes.
    if (cluster_ &&
        std::none_of(state.presence.begin(), state.presence.end(), [&](const PresenceEntry& e) {
            return e.origin.empty() && e.key == left->key;
        })) {
        cluster_->untracked(topic, left->key);
    }
}

void Hub::link_cluster(ClusterLink* link) {
    const std::lock_guard lock(mutex_);
    // Changed under the lock that guards its use, so once a null link is set no hub call is still
    // using the old one.
    cluster_ = link;
}

void Hub::remote_track(const std::string& origin, const std::string& topic, const std::string& key,
                       const nlohmann::json& meta) {
    const std::lock_guard lock(mutex_);
    // Creates the topic even when nobody here has joined it, so that members who join later see
    // who is present elsewhere.
    Topic& state = topics_[topic];
    nlohmann::json leaves = nlohmann::json::object();
    // One process has one entry per key here, so a new one from the same process replaces the old,
    // while the same key from another process stays beside it.
    const auto same = [&](const PresenceEntry& e) { return e.origin == origin && e.key == key; };
    if (const auto previous = std::find_if(state.presence.begin(), state.presence.end(), same);
        previous != state.presence.end()) {
        leaves = presence_group(previous->key, previous->meta);
        state.presence.erase(previous);
    }
    const nlohmann::json shown = meta.is_object() ? meta : nlohmann::json::object();
    const auto ref = shown.find("phx_ref");
    // The reference made by the sending process is kept, so clients on all processes see the same
    // one for this entry.
    state.presence.push_back({origin, nullptr, key,
                              ref != shown.end() && ref->is_string() ? ref->get<std::string>() : "",
                              shown});
    send_presence_diff_locked(topic, state, presence_group(key, shown), leaves);
}

void Hub::remote_untrack(const std::string& origin, const std::string& topic,
                         const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    Topic& state = found->second;
    const auto entry =
        std::find_if(state.presence.begin(), state.presence.end(),
                     [&](const PresenceEntry& e) { return e.origin == origin && e.key == key; });
    if (entry == state.presence.end()) return;
    // Built before the erase, which destroys the entry it reads from.
    const nlohmann::json leaves = presence_group(entry->key, entry->meta);
    state.presence.erase(entry);
    send_presence_diff_locked(topic, state, nlohmann::json::object(), leaves);
    // Entries from other processes can be the last thing holding a topic, so the cleanup is needed
    // here as well as in leave_locked.
    if (state.members.empty() && state.presence.empty()) topics_.erase(found);
}

void Hub::send_presence_diff_locked(const std::string& topic, const Topic& state,
                                    const nlohmann::json& joins, const nlohmann::json& leaves) {
    // Either side may be an empty object: a first track has no leaves, an untrack has no joins.
    const nlohmann::json payload = {{"joins", joins}, {"leaves", leaves}};
    FrameCache frames([&](WireFormat format) -> std::optional<std::string> {
        return encode_message(format, std::nullopt, std::nullopt, topic, "presence_diff", payload);
    });
    for (const Membership& member : state.members) {
        if (!member.listens) continue;
        if (auto frame = frames.get(member.peer->format())) member.peer->send(*frame);
    }
}

// The change goes out before access is looked at again, so members who may read the row are sent
// it ahead of being told they are out.
void Hub::publish(const ChangeEvent& change) {
    deliver_change(change);
    if (auto live_session = session_left_by(change)) revoke_left(*live_session);
}

void Hub::revoke_left(const std::string& live_session) {
    struct Held {
        // A shared pointer, because the member may leave while the rule is running and is still
        // called afterwards.
        std::shared_ptr<Peer> peer;
        std::string topic;
        std::string user_id;
    };
    std::vector<Held> held;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [topic, state] : topics_) {
            for (const Membership& member : state.members) {
                if (member.live_session == live_session)
                    held.push_back({member.peer, topic, member.user_id});
            }
        }
    }
    // The rule reads the database, so it runs outside the registry's lock.
    for (const Held& member : held) {
        // The rule gets the topic without its prefix. Members with a live_session must therefore
        // be on topics that begin with it; substr throws when the topic is shorter than the
        // prefix.
        const auto verdict =
            rule_(std::string_view(member.topic).substr(kChannelTopicPrefix.size()), member.user_id,
                  true);
        const auto* refused = std::get_if<ChannelRefused>(&verdict);
        if (refused == nullptr) continue;
        {
            // Taken anew for each refused member. One that left in the meantime is no trouble, as
            // leaving twice does nothing.
            const std::lock_guard lock(mutex_);
            leave_locked(member.topic, member.peer.get());
        }
        // Told after the lock is released and the membership is gone, so nothing more from this
        // topic is sent to it in between.
        member.peer->revoked(member.topic, refused->message);
    }
}

// Works in two steps: collect the matching members under the lock, then check read access and send
// without it. A candidate carries copies of what the second step needs.
void Hub::deliver_change(const ChangeEvent& change) {
    struct Candidate {
        std::shared_ptr<Peer> peer;
        std::string topic;
        std::optional<std::string> join_ref;
        std::string user_id;
        nlohmann::json ids;
    };
    std::vector<Candidate> candidates;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [topic, state] : topics_) {
            for (const Membership& member : state.members) {
                if (!member.listens) continue;
                nlohmann::json ids = nlohmann::json::array();
                for (const ChangeBinding& binding : member.bindings) {
                    // A member with several matching bindings gets one message listing their ids,
                    // not one message for each binding.
                    if (binding_matches(binding, change)) ids.push_back(binding.id);
                }
                if (!ids.empty()) {
                    candidates.push_back(
                        {member.peer, topic, member.join_ref, member.user_id, std::move(ids)});
                }
            }
        }
    }
    if (candidates.empty()) return;
    // Access rules may read the database, so they run outside the registry's lock.
    const nlohmann::json& row = change.type == "DELETE" ? change.old_record : change.record;
    std::map<std::string, bool> readable;
    nlohmann::json data = {{"schema", "public"},
                           {"table", change.table},
                           {"commit_timestamp", change.commit_timestamp},
                           {"type", change.type},
                           {"columns", nlohmann::json::array()},
                           {"errors", nullptr}};
    // An INSERT carries the new record, a DELETE the old one, and any other type both.
    if (change.type != "DELETE") data["record"] = change.record;
    if (change.type != "INSERT") data["old_record"] = change.old_record;
    for (const Candidate& candidate : candidates) {
        // The answer is kept per user for this one change: three sockets of the same user lead to
        // one can_read_ call. The next change asks again, so a lost right takes effect from then
        // on.
        auto [verdict, fresh] = readable.try_emplace(candidate.user_id, false);
        if (fresh) verdict->second = can_read_(candidate.user_id, change.table, row);
        if (!verdict->second) continue;
        candidate.peer->send(std::make_shared<const std::string>(encode_message(
            candidate.peer->format(), candidate.join_ref, std::nullopt, candidate.topic,
            "postgres_changes", {{"ids", candidate.ids}, {"data", data}})));
    }
}

// Counts the members joined through this process; presence from other processes is not included,
// and an unknown topic gives 0.
std::size_t Hub::member_count(const std::string& topic) const {
    const std::lock_guard lock(mutex_);
    const auto found = topics_.find(topic);
    return found == topics_.end() ? 0 : found->second.members.size();
}

}  // namespace quillmoth::backend::realtime
