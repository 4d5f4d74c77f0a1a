#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "quillmoth/backend/postgres/cluster_member.hpp"
#include "quillmoth/backend/realtime/hub.hpp"

namespace quillmoth::backend::realtime {

// Joins this process's channel registry to the other backend processes on one PostgreSQL
// database: broadcasts and presence of sockets here reach sockets there and the other way round,
// each sender's in order. One thread sends (in the order the hub produced the news, and now and
// then removes processes that ended without leaving); another receives. Channel rules stay with
// the process that holds the socket: a socket reaches only the topics it was let into here, and
// hears only what its membership here lets it hear.
class ClusterRelay final : public ClusterLink {
  public:
    struct Timing {
        // How often the processes that ended are looked for; their presence goes with them.
        std::chrono::milliseconds sweep_interval{1000};
        // How long a wait for the other processes' messages lasts before it looks at stopping.
        int receive_wait_ms = 250;
    };

    // Called with the sign-in sessions another process ended.
    using SessionsEnded = std::function<void(const std::vector<std::string>& session_ids)>;

    ClusterRelay(const std::string& conninfo, Hub& hub, SessionsEnded sessions_ended,
                 Timing timing);
    ~ClusterRelay() override;
    ClusterRelay(const ClusterRelay&) = delete;
    ClusterRelay& operator=(const ClusterRelay&) = delete;

    const std::string& process_id() const { return member_.id(); }

    void broadcast(const std::string& topic, const UserBroadcast& message) override;
    void tracked(const std::string& topic, const std::string& key,
                 const nlohmann::json& meta) override;
    void untracked(const std::string& topic, const std::string& key) override;
    // Sign-in sessions that ended on this process end on the others too.
    void end_sessions(const std::vector<std::string>& session_ids);

  private:
    using Task = std::function<void(postgres::ClusterMember&)>;

    void queue(Task task);
    void send_loop(const std::stop_token& stop);
    void receive_loop(const std::stop_token& stop);
    void apply(const nlohmann::json& message);
    void sweep();

    Hub& hub_;
    const SessionsEnded sessions_ended_;
    const Timing timing_;
    postgres::ClusterMember member_;
    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<Task> outbox_;
    std::jthread sender_;
    std::jthread receiver_;
};

}  // namespace quillmoth::backend::realtime
