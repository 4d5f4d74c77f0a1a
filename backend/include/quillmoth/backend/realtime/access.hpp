#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoth::backend::realtime {

// Who holds a channel: a signed-in user, or nobody in particular (an empty user id) when the
// client has only the publishable key.
struct Identity {
    std::string user_id;
    std::int64_t expires_at = 0;  // seconds since the epoch; 0: never
    std::string session_id;       // the sign-in session of the token; empty: anonymous
};

// Whether a channel opened in `session_id` (empty: anonymous) belongs to one of `ended`.
inline bool session_among(const std::vector<std::string>& ended, const std::string& session_id) {
    return !session_id.empty() && std::find(ended.begin(), ended.end(), session_id) != ended.end();
}

struct TokenRefused {
    std::string message;  // sent to the client as the reason
};

// Checks an access token sent on join or on a token update.
using TokenCheck = std::function<std::variant<Identity, TokenRefused>(std::string_view token)>;

// Whether `user_id` (empty: anonymous) may read `row` of `table` under the tables' access rules.
using ReadCheck = std::function<bool(const std::string& user_id, const std::string& table,
                                     const nlohmann::json& row)>;

struct Limits {
    // Largest message a client may send; live events carry whole layers as PNG data URLs.
    std::size_t max_message_bytes = 16u * 1024 * 1024;
    // A socket whose unsent data exceeds either bound is disconnected.
    std::size_t max_queued_bytes = 64u * 1024 * 1024;
    std::size_t max_queued_messages = 100'000;
    // Clients send a heartbeat every 25 s; a socket silent for this long is closed.
    std::chrono::milliseconds idle_timeout{60'000};
    std::size_t max_channels_per_socket = 100;
};

}  // namespace quillmoth::backend::realtime
