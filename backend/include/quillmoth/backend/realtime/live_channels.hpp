#pragma once

#include <functional>
#include <optional>
#include <string>

#include "quillmoth/backend/realtime/access.hpp"
#include "quillmoth/backend/realtime/hub.hpp"

namespace quillmoth::backend::realtime {

// Whether `user_id` currently takes part in the live session `session_id` (and it is active).
using ParticipantCheck =
    std::function<bool(const std::string& session_id, const std::string& user_id)>;

// Who may use the channels of live sessions and inboxes. A session's channels ("live:session:",
// "live-participants:" and "live-session-status:" followed by the session id) are private and
// held only by the session's current participants. An inbox ("user-inbox:" followed by a user
// id) is private; only its owner hears it, and anyone signed in may send it the notices
// "live-invite" and "sketch-share". Other channels are as `open_channel` decides.
ChannelRule live_channel_rule(ParticipantCheck is_participant);

// The live session a row change may have taken participants out of (a participant row removed,
// the session ended); none for any other change.
std::optional<std::string> session_left_by(const ChangeEvent& change);

}  // namespace quillmoth::backend::realtime
