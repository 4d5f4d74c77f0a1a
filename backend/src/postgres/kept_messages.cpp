#include "quillmoth/backend/postgres/kept_messages.hpp"

namespace quillmoth::backend::postgres {

namespace {

// The text a notification carries: the message, or a reference to where it was kept.
std::string notification_text(PgConnection& connection, const nlohmann::json& message) {
    std::string text = message.dump();
    if (text.size() <= kMaxNotificationBytes) return text;
    const auto kept = connection.query(
        "INSERT INTO quillmoth_private.kept_messages (payload) VALUES ($1::jsonb) "
        "RETURNING id::text",
        {text});
    return nlohmann::json{{"ref", std::stoll(*kept.front().values.front())}}.dump();
}

}  // namespace

void notify(PgConnection& connection, const std::string& channel, const nlohmann::json& message) {
    connection.query("SELECT pg_notify($1, $2)", {channel, notification_text(connection, message)});
}

void notify_in_order(PgConnection& connection, const std::string& channel,
                     const std::vector<nlohmann::json>& messages) {
    if (messages.empty()) return;
    nlohmann::json texts = nlohmann::json::array();
    for (const nlohmann::json& message : messages)
        texts.push_back(notification_text(connection, message));
    // The function scan yields the elements in order, and pg_notify runs once per row as it
    // comes; a transaction's notifications are delivered in the order they were made.
    connection.query(
        "SELECT pg_notify($1, message) FROM jsonb_array_elements_text($2::jsonb) "
        "WITH ORDINALITY AS sent(message, position)",
        {channel, texts.dump()});
}

nlohmann::json received_message(PgConnection& connection, const std::string& payload) {
    nlohmann::json message = nlohmann::json::parse(payload, nullptr, false);
    if (!message.is_object()) return nullptr;
    if (!message.contains("ref")) return message;
    if (!message["ref"].is_number_integer()) return nullptr;
    const auto kept = connection.query(
        "SELECT payload::text FROM quillmoth_private.kept_messages WHERE id = $1::bigint",
        {message["ref"].dump()});
    // A message removed before it was read is lost to this listener alone.
    if (kept.empty() || !kept.front().values.front()) return nullptr;
    message = nlohmann::json::parse(*kept.front().values.front(), nullptr, false);
    return message.is_object() ? message : nlohmann::json(nullptr);
}

void remove_kept_messages_older_than(PgConnection& connection, int seconds) {
    connection.query(
        "DELETE FROM quillmoth_private.kept_messages "
        "WHERE created_at < now() - make_interval(secs => $1::int)",
        {std::to_string(seconds)});
}

}  // namespace quillmoth::backend::postgres
