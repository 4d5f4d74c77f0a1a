/*
 * Links a hub to the hubs of other processes through a postgres cluster member. Outgoing
 * broadcasts, presence changes and session ends are queued as tasks, which the sender thread runs
 * in batches; the same thread sweeps out ended processes on a timer. The receiver thread turns
 * incoming messages into hub calls or into the sessions_ended_ callback. The hub must outlive the
 * relay, because the destructor still unlinks itself from it.
 */
#include "quillmoth/backend/realtime/cluster_relay.hpp"

#include <iostream>

#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend::realtime {
namespace {

// A missing key and a value that is not a string both come back as "", so callers test for empty
// text instead of handling an exception.
std::string text_at(const nlohmann::json& message, const char* key) {
    const auto found = message.find(key);
    return found != message.end() && found->is_string() ? found->get<std::string>() : "";
}

// A broadcast's payload travels as its JSON text, or as base64 when it is raw bytes.
nlohmann::json wrapped_payload(const UserBroadcast& message) {
    if (message.json) return {{"text", message.payload}};
    return {{"bytes", crypto::base64_encode(message.payload)}};
}

// The broadcast another process sent; none when the message is not one this relay wrote.
std::optional<UserBroadcast> unwrapped_broadcast(const nlohmann::json& message) {
    const auto payload = message.find("payload");
    if (payload == message.end() || !payload->is_object()) return std::nullopt;
    // Starts out as an empty JSON payload; the bytes branch below replaces the payload and clears
    // the json flag.
    UserBroadcast broadcast{text_at(message, "event"), {}, true};
    if (const auto text = payload->find("text"); text != payload->end() && text->is_string()) {
        broadcast.payload = text->get<std::string>();
        // Text that fails this check drops the whole broadcast, so local members are sent nothing
        // of it.
        if (!brush::isBoundedJson(broadcast.payload)) return std::nullopt;
        return broadcast;
    }
    const auto bytes = payload->find("bytes");
    if (bytes == payload->end() || !bytes->is_string()) return std::nullopt;
    auto decoded = crypto::base64_decode(bytes->get<std::string>());
    if (!decoded) return std::nullopt;
    broadcast.payload = std::move(*decoded);
    broadcast.json = false;
    return broadcast;
}

// One id that is not a string rejects the whole list, while an empty array is a valid, empty list.
std::optional<std::vector<std::string>> session_ids(const nlohmann::json& message) {
    const auto sessions = message.find("sessions");
    if (sessions == message.end() || !sessions->is_array()) return std::nullopt;
    std::vector<std::string> ids;
    for (const nlohmann::json& id : *sessions) {
        if (!id.is_string()) return std::nullopt;
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

void report_stopped(const std::exception& error) {
    std::cerr << "quillmoth-backend: realtime across processes stopped: " << error.what() << '\n';
}

}  // namespace

ClusterRelay::ClusterRelay(const std::string& conninfo, Hub& hub, SessionsEnded sessions_ended,
                           Timing timing)
    : hub_(hub), sessions_ended_(std::move(sessions_ended)), timing_(timing), member_(conninfo) {
    // Entries of processes that ended while none was running go before the others are shown.
    sweep();
    for (const postgres::PresenceEntry& entry : member_.everyone_present()) {
        // Entries of this process are skipped because the hub keeps its own sockets under an empty
        // origin; loading them here would show them twice.
        if (entry.process != member_.id())
            hub_.remote_track(entry.process, entry.topic, entry.key, entry.meta);
    }
    // Linked after the queries above, so one that throws leaves the hub without a pointer to a
    // relay that was never built.
    hub_.link_cluster(this);
    sender_ = std::jthread([this](const std::stop_token& stop) { send_loop(stop); });
    receiver_ = std::jthread([this](const std::stop_token& stop) { receive_loop(stop); });
}

// Unlinking takes the hub's lock, so a hub call already inside the relay finishes first and no new
// one begins. Both threads are then asked to stop before either is joined, which lets them wind
// down at the same time.
ClusterRelay::~ClusterRelay() {
    hub_.link_cluster(nullptr);
    sender_.request_stop();
    receiver_.request_stop();
}

// The hub calls in here while holding its own lock, so this does no database work: it appends the
// task and wakes the sender. Tasks run in the order they were queued.
void ClusterRelay::queue(Task task) {
    {
        const std::lock_guard lock(mutex_);
        outbox_.push_back(std::move(task));
    }
    queued_.notify_one();
}

void ClusterRelay::broadcast(const std::string& topic, const UserBroadcast& message) {
    // The task runs later on the sender thread, so it owns copies of the topic, event and wrapped
    // payload rather than references to the caller's.
    queue([topic, event = message.event, payload = wrapped_payload(message)](
              postgres::ClusterMember& member) { member.broadcast(topic, event, payload); });
}

void ClusterRelay::tracked(const std::string& topic, const std::string& key,
                           const nlohmann::json& meta) {
    queue([topic, key, meta](postgres::ClusterMember& member) { member.join(topic, key, meta); });
}

void ClusterRelay::untracked(const std::string& topic, const std::string& key) {
    queue([topic, key](postgres::ClusterMember& member) { member.leave(topic, key); });
}

void ClusterRelay::end_sessions(const std::vector<std::string>& session_ids) {
    queue([session_ids](postgres::ClusterMember& member) { member.end_sessions(session_ids); });
}

void ClusterRelay::send_loop(const std::stop_token& stop) {
    try {
        auto next_sweep = std::chrono::steady_clock::now() + timing_.sweep_interval;
        while (!stop.stop_requested()) {
            std::deque<Task> tasks;
            {
                std::unique_lock lock(mutex_);
                // Wakes for a queued task, a stop request or the time of the next sweep, whichever
                // comes first.
                queued_.wait_until(lock, stop, next_sweep, [this] { return !outbox_.empty(); });
                // Swapping empties the outbox in one step, so callers can go on queueing while the
                // database work below runs without the lock.
                tasks.swap(outbox_);
            }
            member_.batch([&] {
                for (const Task& task : tasks) task(member_);
            });
            if (std::chrono::steady_clock::now() >= next_sweep) {
                sweep();
                // Counted from the end of the sweep, so a slow one is not followed at once by
                // another.
                next_sweep = std::chrono::steady_clock::now() + timing_.sweep_interval;
            }
        }
    } catch (const std::exception& error) {
        report_stopped(error);
    }
}

// A process that ended without leaving loses its presence on every process: the others hear
// the leaves from the sweeper, and the sweeper's own sockets are told here.
void ClusterRelay::sweep() {
    // The hub ignores entries it does not hold, which is the case for the sweep the constructor
    // makes before it loads any.
    for (const postgres::PresenceEntry& entry : member_.remove_ended_processes()) {
        hub_.remote_untrack(entry.process, entry.topic, entry.key);
    }
}

void ClusterRelay::receive_loop(const std::stop_token& stop) {
    try {
        // The stop token is looked at between calls, so stopping waits for the current
        // next_messages call and for its messages to be applied.
        while (!stop.stop_requested()) {
            for (const nlohmann::json& message : member_.next_messages(timing_.receive_wait_ms)) {
                apply(message);
            }
        }
    } catch (const std::exception& error) {
        report_stopped(error);
    }
}

void ClusterRelay::apply(const nlohmann::json& message) {
    const std::string kind = text_at(message, "kind");
    const std::string topic = text_at(message, "topic");
    if (kind == "broadcast") {
        if (auto broadcast = unwrapped_broadcast(message))
            hub_.deliver_remote_broadcast(topic, *broadcast);
        return;
    }
    if (kind == "sessions_ended") {
        if (auto sessions = session_ids(message)) sessions_ended_(*sessions);
        return;
    }
    const std::string process = text_at(message, "process");
    const std::string key = text_at(message, "key");
    // An empty process must not reach the hub, where an empty origin marks its own sockets and the
    // entry would be mixed up with theirs.
    if (process.empty() || key.empty()) return;
    if (kind == "join") {
        hub_.remote_track(process, topic, key, message.value("meta", nlohmann::json::object()));
    } else if (kind == "leave") {
        hub_.remote_untrack(process, topic, key);
    }
}

}  // namespace quillmoth::backend::realtime
