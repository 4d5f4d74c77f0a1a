#include "quillmoth/backend/postgres/change_feed.hpp"

namespace quillmoth::backend::postgres {

ChangeFeed::ChangeFeed(const std::string& conninfo) : connection_(conninfo) {
    connection_.execute("LISTEN quillmoth_changes");
}

nlohmann::json ChangeFeed::resolved(const std::string& payload) {
    nlohmann::json change = nlohmann::json::parse(payload, nullptr, false);
    if (!change.is_object() || !change.contains("ref")) return change;
    if (!change["ref"].is_number_integer()) return nullptr;
    const auto kept = connection_.query(
        "SELECT payload::text FROM quillmoth_private.change_payloads "
        "WHERE id = $1::bigint",
        {change["ref"].dump()});
    // A change removed before it was read is lost to this process alone; report nothing for it.
    if (kept.empty() || !kept.front().values.front()) return nullptr;
    return nlohmann::json::parse(*kept.front().values.front(), nullptr, false);
}

std::vector<nlohmann::json> ChangeFeed::next_changes(int timeout_ms) {
    std::vector<nlohmann::json> changes;
    // Notifications that are not changes do not end the wait for the first change.
    int wait_ms = timeout_ms;
    while (auto notification = connection_.next_notification(wait_ms)) {
        nlohmann::json change = resolved(notification->payload);
        if (!change.is_object()) continue;
        changes.push_back(std::move(change));
        wait_ms = 0;
    }
    return changes;
}

void ChangeFeed::remove_kept_changes_older_than(int seconds) {
    connection_.query(
        "DELETE FROM quillmoth_private.change_payloads "
        "WHERE created_at < now() - make_interval(secs => $1::int)",
        {std::to_string(seconds)});
}

}  // namespace quillmoth::backend::postgres
