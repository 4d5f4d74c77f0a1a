/*
 * Listens for row changes on its own connection from construction on and hands them out in
 * batches.
 */
#include "quillmoth/backend/postgres/change_feed.hpp"

#include "quillmoth/backend/postgres/kept_messages.hpp"

namespace quillmoth::backend::postgres {

ChangeFeed::ChangeFeed(const std::string& conninfo) : connection_(conninfo) {
    connection_.execute("LISTEN quillmoth_changes");
}

// Waits up to timeout_ms for a first change, then drains what has already arrived without waiting:
// three queued changes come back together, and a quiet period gives an empty list.
std::vector<nlohmann::json> ChangeFeed::next_changes(int timeout_ms) {
    std::vector<nlohmann::json> changes;
    // Notifications that are not changes do not end the wait for the first change.
    int wait_ms = timeout_ms;
    while (auto notification = connection_.next_notification(wait_ms)) {
        nlohmann::json change = received_message(connection_, notification->payload);
        if (!change.is_object()) continue;
        changes.push_back(std::move(change));
        wait_ms = 0;
    }
    return changes;
}

void ChangeFeed::remove_kept_changes_older_than(int seconds) {
    remove_kept_messages_older_than(connection_, seconds);
}

}  // namespace quillmoth::backend::postgres
