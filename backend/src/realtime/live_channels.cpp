/*
 * Sorts channel names into live session channels, user inboxes and the rest, and settles who may
 * use the first two. live_channel_rule returns a callable that matches the name against the
 * prefixes, insists on a private join and then asks the participant check or compares the inbox
 * owner with the user. session_left_by works from the other end: given a database change, it
 * yields the id of a live session that lost a participant or is no longer active.
 */
#include "quillmoth/backend/realtime/live_channels.hpp"

#include <array>
#include <string_view>

namespace quillmoth::backend::realtime {
namespace {

constexpr std::array<std::string_view, 3> kSessionPrefixes = {
    "live:session:", "live-participants:", "live-session-status:"};
constexpr std::string_view kInboxPrefix = "user-inbox:";

// The rest of `subtopic` after `prefix`, when it starts with it and names something.
std::optional<std::string> after(std::string_view subtopic, std::string_view prefix) {
    // A bare prefix gives nothing: "user-inbox:" is no inbox, while "user-inbox:42" gives "42".
    if (subtopic.size() <= prefix.size() || !subtopic.starts_with(prefix)) return std::nullopt;
    return std::string(subtopic.substr(prefix.size()));
}

std::optional<std::string> session_of(std::string_view subtopic) {
    for (const std::string_view prefix : kSessionPrefixes) {
        if (auto id = after(subtopic, prefix)) return id;
    }
    return std::nullopt;
}

ChannelVerdict session_channel(const std::string& session_id, const std::string& user_id,
                               const ParticipantCheck& is_participant) {
    // The empty user id is tested first, so the participant check is not run for a caller without
    // one.
    if (user_id.empty() || !is_participant(session_id, user_id)) {
        return ChannelRefused{"Only the participants of this live session may use this channel"};
    }
    ChannelGrant grant;
    grant.live_session = session_id;
    return grant;
}

ChannelVerdict inbox_channel(const std::string& owner, const std::string& user_id) {
    if (user_id.empty()) return ChannelRefused{"Sign in to use this channel"};
    ChannelGrant grant;
    grant.sendable = std::vector<std::string>{"live-invite", "sketch-share"};
    // Anybody with a user id may send these two events to an inbox, but only its owner listens
    // there or tracks presence.
    if (owner != user_id) {
        grant.listens = false;
        grant.may_track = false;
    }
    return grant;
}

}  // namespace

ChannelRule live_channel_rule(ParticipantCheck is_participant) {
    return [is_participant = std::move(is_participant)](std::string_view subtopic,
                                                        const std::string& user_id,
                                                        bool private_join) -> ChannelVerdict {
        const auto session = session_of(subtopic);
        const auto owner = after(subtopic, kInboxPrefix);
        if (!session && !owner) return open_channel(subtopic, user_id, private_join);
        if (!private_join)
            return ChannelRefused{"This channel must be joined as a private channel"};
        if (session) return session_channel(*session, user_id, is_participant);
        return inbox_channel(*owner, user_id);
    };
}

std::optional<std::string> session_left_by(const ChangeEvent& change) {
    const auto text = [](const nlohmann::json& row, const char* key) -> std::optional<std::string> {
        if (!row.is_object()) return std::nullopt;
        const auto found = row.find(key);
        if (found == row.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    if (change.table == "sketch_live_participants" && change.type == "DELETE") {
        return text(change.old_record, "session_id");
    }
    // An absent or non-text status differs from "active" too, so a deletion whose record holds no
    // status passes; its id then comes from the old row.
    if (change.table == "sketch_live_sessions" && change.type != "INSERT" &&
        text(change.record, "status") != std::optional<std::string>("active")) {
        return text(change.type == "DELETE" ? change.old_record : change.record, "id");
    }
    return std::nullopt;
}

}  // namespace quillmoth::backend::realtime
