#pragma once

#include <string>

#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/realtime/change_relay.hpp"
#include "quillmoth/backend/realtime/cluster_relay.hpp"
#include "quillmoth/backend/realtime/gateway.hpp"

namespace quillmoth::backend::realtime {

// The realtime service of a backend process that serves from PostgreSQL, possibly one of
// several on the same database: row changes come from the database itself (so they reach every
// process's subscribers, whichever process wrote them), the read and channel rules are the
// database's, and broadcasts and presence cross to the other processes. Set up before the
// gateway serves a socket; the gateway must outlive it.
class PostgresRealtime {
  public:
    PostgresRealtime(const std::string& conninfo, Gateway& gateway, postgres::PgPool& pool,
                     ClusterRelay::Timing timing = {});

    const std::string& process_id() const { return cluster_.process_id(); }

    // Sign-in sessions that ended on this process: their channels close on the others too.
    void end_sessions(const std::vector<std::string>& session_ids) {
        cluster_.end_sessions(session_ids);
    }

  private:
    ClusterRelay cluster_;
    ChangeRelay changes_;
};

}  // namespace quillmoth::backend::realtime
