/*
 * Passes row changes announced by the database on to the hub, from a thread of its own. The
 * receiving loop takes announcements from the feed, announced_change checks each one and turns it
 * into a ChangeEvent, and publish hands that to the hub. The same loop removes old kept changes
 * between rounds, so the feed is used by that one thread once it runs.
 */
#include "quillmoth/backend/realtime/change_relay.hpp"

#include <chrono>
#include <iostream>

#include "quillmoth/backend/clock.hpp"

namespace quillmoth::backend::realtime {
namespace {

// Changes too large for a notification are kept in the database for the listeners to read;
// every process removes those its peers have long had time to read.
constexpr auto kKeptChangesSweep = std::chrono::minutes(1);
// Must stay well above the time a slow listener needs to fetch a kept change, since a sweep by any
// process removes it for all.
constexpr int kKeptChangesSeconds = 300;

// A missing key counts as null; text, numbers and arrays are refused.
bool row_or_null(const nlohmann::json& change, const char* key) {
    const auto found = change.find(key);
    return found == change.end() || found->is_null() || found->is_object();
}

}  // namespace

std::optional<ChangeEvent> announced_change(const nlohmann::json& change) {
    if (!change.is_object()) return std::nullopt;
    const auto table = change.find("table");
    const auto type = change.find("type");
    if (table == change.end() || !table->is_string() || type == change.end() ||
        !type->is_string() || !row_or_null(change, "record") ||
        !row_or_null(change, "old_record")) {
        return std::nullopt;
    }
    const std::string kind = type->get<std::string>();
    if (kind != "INSERT" && kind != "UPDATE" && kind != "DELETE") return std::nullopt;
    // The time is that of receipt in this process, not that of the write.
    return ChangeEvent{table->get<std::string>(), kind, change.value("record", nlohmann::json()),
                       change.value("old_record", nlohmann::json()), now_iso()};
}

ChangeRelay::ChangeRelay(const std::string& conninfo, Hub& hub, int receive_wait_ms)
    : hub_(hub), receive_wait_ms_(receive_wait_ms), feed_(conninfo) {
    // Started in the body, after the feed and the other members the loop uses are set up.
    receiver_ = std::jthread([this](const std::stop_token& stop) { receive_loop(stop); });
}

// A change whose read rule could not be evaluated reaches nobody; the next ones still go out.
void ChangeRelay::publish(const nlohmann::json& announced) {
    const auto change = announced_change(announced);
    if (!change) return;
    try {
        hub_.publish(*change);
    } catch (const std::exception& error) {
        std::cerr << "quillmoth-backend: a row change of " << change->table
                  << " was not delivered: " << error.what() << '\n';
    }
}

void ChangeRelay::receive_loop(const std::stop_token& stop) {
    auto next_sweep = std::chrono::steady_clock::now() + kKeptChangesSweep;
    try {
        // A stop request is seen only between rounds, so ending the thread waits for the current
        // next_changes call to return.
        while (!stop.stop_requested()) {
            for (const nlohmann::json& announced : feed_.next_changes(receive_wait_ms_)) {
                publish(announced);
            }
            if (std::chrono::steady_clock::now() >= next_sweep) {
                feed_.remove_kept_changes_older_than(kKeptChangesSeconds);
                next_sweep = std::chrono::steady_clock::now() + kKeptChangesSweep;
            }
        }
    } catch (const std::exception& error) {
        // The try surrounds the whole loop, so a failing feed ends the receiving for good; an
        // exception leaving the thread would end the process.
        std::cerr << "quillmoth-backend: row changes from the database stopped: " << error.what()
                  << '\n';
    }
}

}  // namespace quillmoth::backend::realtime
