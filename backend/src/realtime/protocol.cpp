/*
 * Runs the channel protocol for one connection: it takes decoded messages, keeps the channels this
 * peer has joined and passes joins, broadcasts and presence on to the shared hub. A message first
 * closes channels whose token has run out, then goes to a handler by topic and event; apart from
 * heartbeats and joins, it needs a channel already in channels_. Each entry there mirrors a
 * membership in the hub, so both are added and removed together. Channels also end from outside,
 * through revoke, end_sessions and on_closed.
 */
#include "quillmoth/backend/realtime/protocol.hpp"

#include <algorithm>
#include <random>

namespace quillmoth::backend::realtime {
namespace {

constexpr std::size_t kMaxTopicBytes = 255;  // the binary broadcast form stores one length byte

// Stands in for a presence key the client did not give: "anonymous-" and 32 hex digits, so that
// unnamed peers do not share one key.
std::string random_key() {
    std::random_device device;
    std::string key = "anonymous-";
    constexpr std::string_view kHex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) key.push_back(kHex[device() % 16]);
    return key;
}

// Members of a client's message, read without trusting their types: a flag is set only by `true`,
// a text member that is not text reads as empty.
bool flag(const nlohmann::json& object, const char* key) {
    // On a value that is not an object, find returns end(), so the result is false rather than an
    // exception.
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::string text_member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A refusal from read_binding; its message goes back to the client as the reason the join failed.
struct BindingError {
    std::string message;
};

// A postgres_changes entry of the join config: {event, schema, table, filter}.
std::variant<ChangeBinding, BindingError> read_binding(const nlohmann::json& entry,
                                                       std::int64_t id) {
    if (!entry.is_object()) return BindingError{"invalid postgres_changes subscription"};
    const std::string event = text_member(entry, "event");
    if (event != "*" && event != "INSERT" && event != "UPDATE" && event != "DELETE") {
        return BindingError{"invalid postgres_changes event: " + event};
    }
    const auto schema = entry.find("schema");
    if (schema == entry.end() || !schema->is_string() || *schema != "public") {
        return BindingError{"postgres_changes are available for schema public only"};
    }
    const auto table = entry.find("table");
    if (table == entry.end() || !table->is_string() || table->get<std::string>().empty()) {
        return BindingError{"postgres_changes need a table"};
    }
    ChangeBinding binding{id, event, table->get<std::string>(), std::nullopt, {}};
    const auto filter = entry.find("filter");
    if (filter != entry.end() && !filter->is_null()) {
        // A filter that is not text becomes an empty string, which has no "=eq." and so meets the
        // same refusal as a malformed one.
        const std::string text = filter->is_string() ? filter->get<std::string>() : "";
        const auto eq = text.find("=eq.");
        // The first "=eq." splits the filter: "id=eq.5" has it at 2, giving column "id" and, from
        // position 6, value "5". Position 0 would mean an empty column name; an empty value is
        // accepted.
        if (eq == std::string::npos || eq == 0) {
            return BindingError{
                "invalid postgres_changes filter: only column=eq.value is supported"};
        }
        binding.filter_column = text.substr(0, eq);
        binding.filter_value = text.substr(eq + 4);
    }
    return binding;
}

// Call this only after read_binding has accepted the entry: indexing a const JSON object with a
// missing key is undefined behaviour, and that check proves event, schema and table are there.
nlohmann::json echo_binding(const nlohmann::json& entry, std::int64_t id) {
    nlohmann::json echo = {{"id", id},
                           {"event", entry["event"]},
                           {"schema", entry["schema"]},
                           {"table", entry["table"]}};
    if (entry.contains("filter") && !entry["filter"].is_null()) echo["filter"] = entry["filter"];
    return echo;
}

// A grant without a list allows every event, whereas an empty list would allow none.
bool may_send(const ChannelGrant& grant, const std::string& event) {
    return !grant.sendable || std::find(grant.sendable->begin(), grant.sendable->end(), event) !=
                                  grant.sendable->end();
}

}  // namespace

// The peer is held weakly, so this object does not keep it alive; anything sent must lock self_
// first.
ChannelProtocol::ChannelProtocol(Hub& hub, TokenCheck check_token, const Limits& limits,
                                 std::weak_ptr<Peer> self)
    : hub_(hub), check_token_(std::move(check_token)), limits_(limits), self_(std::move(self)) {}

void ChannelProtocol::reply(const InboundMessage& message, std::string_view status,
                            const nlohmann::json& response) {
    if (auto peer = self_.lock()) {
        peer->send(std::make_shared<const std::string>(
            encode_reply(peer->format(), message, status, response)));
    }
}

void ChannelProtocol::on_message(const InboundMessage& message, std::int64_t now) {
    // Runs before dispatch so that an expired token carries no further message: a broadcast on a
    // channel just closed here is answered with "unmatched topic".
    expire(now);
    if (message.topic == "phoenix") {
        if (message.event == "heartbeat") {
            reply(message, "ok", nlohmann::json::object());
        } else {
            reply(message, "error", {{"reason", "unknown event"}});
        }
        return;
    }
    // Handled before the lookup below, since a topic being joined is normally not in channels_
    // yet.
    if (message.event == "phx_join") {
        join(message, now);
        return;
    }
    const auto channel = channels_.find(message.topic);
    if (channel == channels_.end()) {
        reply(message, "error", {{"reason", "unmatched topic"}});
        return;
    }
    if (message.event == "phx_leave") {
        leave(message);
    } else if (message.event == "broadcast" && message.broadcast) {
        // The grant stored at join time decides, so the channel rule is not asked again for each
        // broadcast.
        if (!may_send(channel->second.grant, message.broadcast->event)) {
            reply(message, "error", {{"reason", "This event cannot be sent on this channel"}});
            return;
        }
        // The temporary shared pointer lives until the end of the statement, which keeps the raw
        // peer pointer valid during the call.
        hub_.broadcast(message.topic, self_.lock().get(), *message.broadcast);
        // Successful broadcasts are confirmed only if the join config set "ack"; refusals above
        // are answered regardless.
        if (channel->second.ack) reply(message, "ok", nlohmann::json::object());
    } else if (message.event == "presence" && !channel->second.grant.may_track) {
        reply(message, "error", {{"reason", "Presence is not available on this channel"}});
    } else if (message.event == "presence") {
        presence(message);
    } else if (message.event == "access_token") {
        // This may erase the channel, so the iterator and the reference must not be used after the
        // call.
        update_token(message, channel->second, now);
    } else {
        reply(message, "error", {{"reason", "unknown event"}});
    }
}

// Has three outcomes: nothing when no token was given, a refusal, or an identity that is still
// current. Callers must tell the first from the second, because a missing token is not an error.
std::optional<std::variant<Identity, TokenRefused>> ChannelProtocol::identify(
    const nlohmann::json& token, std::int64_t now) const {
    if (token.is_null()) return std::nullopt;
    if (!token.is_string()) return TokenRefused{"access_token must be a string"};
    auto verdict = check_token_(token.get<std::string>());
    if (const auto* identity = std::get_if<Identity>(&verdict)) {
        // An expires_at of 0 means no expiry. Otherwise the token is already over at that very
        // second: 100 is refused when now is 100.
        if (identity->expires_at != 0 && identity->expires_at <= now) {
            return TokenRefused{"Token has expired"};
        }
    }
    return verdict;
}

// Every check comes before the hub or channels_ is touched, so a refused join leaves an earlier
// membership of the same topic as it was.
void ChannelProtocol::join(const InboundMessage& message, std::int64_t now) {
    const std::string& topic = message.topic;
    // Something must follow the prefix, and the length is counted in bytes, not characters.
    if (topic.size() > kMaxTopicBytes || topic.rfind(kChannelTopicPrefix, 0) != 0 ||
        topic.size() == kChannelTopicPrefix.size()) {
        reply(message, "error", {{"reason", "Invalid topic: " + topic.substr(0, kMaxTopicBytes)}});
        return;
    }
    // A topic already joined is let through at the limit, since joining it again replaces its
    // entry instead of adding one.
    if (!channels_.contains(topic) && channels_.size() >= limits_.max_channels_per_socket) {
        reply(message, "error", {{"reason", "Too many channels on one connection"}});
        return;
    }
    nlohmann::json config = message.payload.value("config", nlohmann::json::object());
    // An explicit null counts as an absent config; other values that are not objects are refused.
    if (config.is_null()) config = nlohmann::json::object();
    if (!config.is_object()) {
        reply(message, "error", {{"reason", "config must be an object"}});
        return;
    }
    // Without a token this stays at its defaults, and the channel rule decides what a caller with
    // no user id may do.
    Identity identity;
    if (auto verdict = identify(message.payload.value("access_token", nlohmann::json()), now)) {
        if (const auto* refused = std::get_if<TokenRefused>(&*verdict)) {
            reply(message, "error", {{"reason", refused->message}});
            return;
        }
        identity = std::get<Identity>(*verdict);
    }
    // The rule sees the name without the topic prefix, together with the user id taken from the
    // token rather than from the config.
    const auto decision = hub_.decide(std::string_view(topic).substr(kChannelTopicPrefix.size()),
                                      identity.user_id, flag(config, "private"));
    if (const auto* refused = std::get_if<ChannelRefused>(&decision)) {
        reply(message, "error", {{"reason", refused->message}});
        return;
    }
    const ChannelGrant& grant = std::get<ChannelGrant>(decision);
    // Once the peer is gone nobody is left to answer, so the join is dropped silently.
    auto self = self_.lock();
    if (!self) return;

    Membership member;
    member.peer = self;
    // Clients that send no join_ref are known by the ref of the join message itself.
    member.join_ref = message.join_ref ? message.join_ref : message.ref;
    member.user_id = identity.user_id;
    member.session_id = identity.session_id;
    member.listens = grant.listens;
    member.live_session = grant.live_session;
    const nlohmann::json broadcast = config.value("broadcast", nlohmann::json::object());
    member.receive_own_broadcasts = broadcast.is_object() && flag(broadcast, "self");
    const nlohmann::json presence = config.value("presence", nlohmann::json::object());
    if (presence.is_object()) {
        const auto key = presence.find("key");
        if (key != presence.end() && key->is_string() && !key->get<std::string>().empty()) {
            member.presence_key = key->get<std::string>();
        }
    }
    if (member.presence_key.empty()) member.presence_key = random_key();

    nlohmann::json echoed = nlohmann::json::array();
    const nlohmann::json changes = config.value("postgres_changes", nlohmann::json::array());
    if (!changes.is_array()) {
        reply(message, "error", {{"reason", "postgres_changes must be a list"}});
        return;
    }
    // Ids count from 1 in list order, and the echo repeats them so the client can match its
    // entries. One bad entry refuses the whole join, as the membership is not registered yet.
    std::int64_t id = 1;
    for (const nlohmann::json& entry : changes) {
        auto binding = read_binding(entry, id);
        if (const auto* error = std::get_if<BindingError>(&binding)) {
            reply(message, "error", {{"reason", error->message}});
            return;
        }
        member.bindings.push_back(std::get<ChangeBinding>(std::move(binding)));
        echoed.push_back(echo_binding(entry, id));
        ++id;
    }

    // Built before member is moved into the hub below, because it still reads member.join_ref.
    Channel channel{member.join_ref, identity, broadcast.is_object() && flag(broadcast, "ack"),
                    grant};
    // Handed to the hub along with the membership instead of going out through reply().
    const Frame answer = std::make_shared<const std::string>(
        encode_reply(self->format(), message, "ok", {{"postgres_changes", echoed}}));
    hub_.join(topic, std::move(member), answer);
    // Assignment rather than insertion, so a second join brings in the new identity, grant and ack
    // setting.
    channels_[topic] = std::move(channel);
}

void ChannelProtocol::leave(const InboundMessage& message) {
    hub_.leave(message.topic, self_.lock().get());
    channels_.erase(message.topic);
    reply(message, "ok", nlohmann::json::object());
}

void ChannelProtocol::presence(const InboundMessage& message) {
    const std::string event = text_member(message.payload, "event");
    // The grant's may_track was tested in on_message, so this handler must not be called without
    // that check.
    if (event == "track") {
        hub_.track(message.topic, self_.lock().get(),
                   message.payload.value("payload", nlohmann::json::object()));
    } else if (event == "untrack") {
        hub_.untrack(message.topic, self_.lock().get());
    } else {
        reply(message, "error", {{"reason", "unknown presence event"}});
        return;
    }
    reply(message, "ok", nlohmann::json::object());
}

void ChannelProtocol::update_token(const InboundMessage& message, Channel& channel,
                                   std::int64_t now) {
    const auto verdict = identify(message.payload.value("access_token", nlohmann::json()), now);
    // With no token in the message, the channel keeps its identity and the client gets no reply; a
    // successful update is silent too.
    if (!verdict) return;
    if (const auto* refused = std::get_if<TokenRefused>(&*verdict)) {
        close_channel(message.topic, refused->message);
        return;
    }
    const Identity& identity = std::get<Identity>(*verdict);
    // A channel opened by a user does not carry on for somebody else, nor after signing out.
    if (!channel.identity.user_id.empty() && identity.user_id != channel.identity.user_id) {
        close_channel(message.topic, "The access token belongs to another user");
        return;
    }
    // Replaces the expiry time as well, so expire() now works with the new token's deadline. The
    // hub is told the same ids to keep both sides in step.
    channel.identity = identity;
    hub_.set_user(message.topic, self_.lock().get(), identity.user_id, identity.session_id);
}

// Removes the channel on both sides before telling the client. The topic is read after the erase,
// so callers must not pass a reference to the key inside channels_. A topic that is not joined is
// ignored.
void ChannelProtocol::close_channel(const std::string& topic, const std::string& reason) {
    const auto found = channels_.find(topic);
    if (found == channels_.end()) return;
    // Copied because the erase below destroys the entry, while both messages still need the value.
    const std::optional<std::string> join_ref = found->second.join_ref;
    hub_.leave(topic, self_.lock().get());
    channels_.erase(found);
    if (auto peer = self_.lock()) {
        const std::string subtopic = topic.substr(kChannelTopicPrefix.size());
        // The system message carries the reason and has to precede phx_close, which has an empty
        // payload.
        peer->send(std::make_shared<const std::string>(encode_message(peer->format(), join_ref,
                                                                      std::nullopt, topic, "system",
                                                                      {{"message", reason},
                                                                       {"status", "error"},
                                                                       {"extension", "system"},
                                                                       {"channel", subtopic}})));
        peer->send(std::make_shared<const std::string>(encode_message(
            peer->format(), join_ref, std::nullopt, topic, "phx_close", nlohmann::json::object())));
    }
}

void ChannelProtocol::revoke(const std::string& topic, const std::string& reason) {
    close_channel(topic, reason);
}

void ChannelProtocol::expire(std::int64_t now) {
    // Topics are gathered first, since close_channel erases from channels_ and would break a loop
    // running over it. The copies also outlive the erased keys.
    std::vector<std::string> expired;
    for (const auto& [topic, channel] : channels_) {
        if (channel.identity.expires_at != 0 && channel.identity.expires_at <= now) {
            expired.push_back(topic);
        }
    }
    for (const std::string& topic : expired) close_channel(topic, "Token has expired");
}

void ChannelProtocol::end_sessions(const std::vector<std::string>& session_ids) {
    std::vector<std::string> ended;
    for (const auto& [topic, channel] : channels_) {
        // Compares the session id from the token's identity, not the live session named in the
        // grant; several channels of one connection may match.
        if (session_among(session_ids, channel.identity.session_id)) ended.push_back(topic);
    }
    for (const std::string& topic : ended) close_channel(topic, "The session has ended");
}

void ChannelProtocol::on_closed() {
    // No close messages are sent, as the connection has ended. The hub drops all of the peer's
    // memberships in one call, and clearing channels_ keeps the two in agreement.
    if (auto peer = self_.lock()) hub_.leave_all(peer.get());
    channels_.clear();
}

}  // namespace quillmoth::backend::realtime
