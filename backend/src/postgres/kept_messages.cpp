#include "quillmoth/backend/postgres/kept_messages.hpp"

namespace quillmoth::backend::postgres {

void notify(PgConnection& connection, const std::string& channel, const nlohmann::json& message) {
    std::string text = message.dump();
    if (text.size() > kMaxNotificationBytes) {
        const auto kept = connection.query(
            "INSERT INTO quillmoth_private.kept_messages (payload) VALUES ($1::jsonb) "
            "RETURNING id::text",
            {text});
        text = nlohmann::json{{"ref", std::stoll(*kept.front().values.front())}}.dump();
    }
    connection.query("SELECT pg_notify($1, $2)", {channel, text});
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
