#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// A notification carries at most 8000 bytes; larger messages are kept in
// quillmoth_private.kept_messages and the notification carries {"ref": id} instead.
constexpr std::size_t kMaxNotificationBytes = 7900;

// Sends `message` on `channel`, by reference when it is too large for a notification.
void notify(PgConnection& connection, const std::string& channel, const nlohmann::json& message);

// Sends `messages` on `channel` in one statement, so in this order and with one commit.
void notify_in_order(PgConnection& connection, const std::string& channel,
                     const std::vector<nlohmann::json>& messages);

// The message a notification carries, read from where it was kept when sent by reference; null
// when the notification is not a JSON object or refers to nothing kept.
nlohmann::json received_message(PgConnection& connection, const std::string& payload);

// Removes kept messages once every listener has had time to read them.
void remove_kept_messages_older_than(PgConnection& connection, int seconds);

}  // namespace quillmoth::backend::postgres
