#pragma once

#include <string>
#include <string_view>

namespace quillmoth::backend {

// The path under which clients open the realtime socket.
inline constexpr std::string_view kRealtimeSocketPath = "/realtime/v1/websocket";

// Answers one text frame of the realtime socket (Phoenix channel messages as JSON objects
// {topic, event, payload, ref}). Heartbeats are acknowledged; channels are not served yet, so any
// other message is answered with an error reply that names the reason.
std::string answer_realtime_message(std::string_view text);

}  // namespace quillmoth::backend
