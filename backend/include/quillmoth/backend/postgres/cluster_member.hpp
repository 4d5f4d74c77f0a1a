#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// One presence entry of a realtime channel, on whichever process its socket is connected to.
struct PresenceEntry {
    std::string process;  // the id of the process whose socket the entry belongs to
    std::string topic;
    std::string key;
    nlohmann::json meta;
};

// This backend process as one of several on one database: its broadcasts and presence changes
// reach the other processes, and theirs reach it. Messages arrive as
//   {"sender", "seq", "kind": "broadcast"|"join"|"leave"|"sessions_ended", "topic", ...}
// each sender's in the order it sent them (seq counts up from 1 per sender); joins and leaves
// name the "process" whose entry it is (a leave of an ended process is sent by another one).
// Sending and receiving use separate connections, so one thread may wait in `next_messages`
// while another sends; each of the two sides is for one thread at a time.
class ClusterMember {
  public:
    explicit ClusterMember(const std::string& conninfo);
    ~ClusterMember();
    ClusterMember(const ClusterMember&) = delete;
    ClusterMember& operator=(const ClusterMember&) = delete;

    const std::string& id() const { return id_; }

    void broadcast(const std::string& topic, const std::string& event,
                   const nlohmann::json& payload);
    void join(const std::string& topic, const std::string& key, const nlohmann::json& meta);
    void leave(const std::string& topic, const std::string& key);
    // Sign-in sessions that ended here; channels opened with their tokens close everywhere.
    void end_sessions(const std::vector<std::string>& session_ids);
    // Every process's entries of `topic`.
    std::vector<PresenceEntry> presence(const std::string& topic);
    // Every entry of every topic, this process's own included.
    std::vector<PresenceEntry> everyone_present();

    // Runs `work`, sending the messages it makes together at its end, in order and with one
    // commit (one round trip for many broadcasts).
    template <typename Work>
    void batch(Work&& work) {
        batching_ = true;
        try {
            work();
        } catch (...) {
            batching_ = false;
            held_.clear();
            throw;
        }
        batching_ = false;
        send_held();
    }

    // The other processes' messages so far, waiting up to `timeout_ms` for the first.
    std::vector<nlohmann::json> next_messages(int timeout_ms);

    // Removes the processes that ended without leaving, with their presence entries, and tells
    // the others their entries left; answers those entries for this process's own sockets.
    std::vector<PresenceEntry> remove_ended_processes();

  private:
    void send(nlohmann::json message);
    void send_held();
    void remove_process(const std::string& process, std::vector<PresenceEntry>& removed);

    PgConnection connection_;  // sends, and holds the lock that shows this process alive
    PgConnection listener_;
    std::string id_;
    std::int64_t sent_ = 0;
    bool batching_ = false;
    std::vector<nlohmann::json> held_;
};

}  // namespace quillmoth::backend::postgres
