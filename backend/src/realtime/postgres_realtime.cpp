/*
 * Connects a gateway to the database: it installs the read check and the channel rule, then builds
 * the cluster relay and the change listener on the gateway's hub.
 */
#include "quillmoth/backend/realtime/postgres_realtime.hpp"

#include "quillmoth/backend/realtime/live_channels.hpp"
#include "quillmoth/backend/realtime/postgres_checks.hpp"

namespace quillmoth::backend::realtime {
namespace {

// Called while the arguments of cluster_ are evaluated, so the rules are in place before the relay
// gets the hub. The installed callables refer to the pool, which must outlive them.
Hub& with_database_rules(Gateway& gateway, postgres::PgPool& pool) {
    gateway.hub().set_read_check(postgres_read_check(pool));
    gateway.set_channel_rule(
        live_channel_rule([&pool](const std::string& session_id, const std::string& user_id) {
            return takes_part_in_live_session(pool, session_id, user_id);
        }));
    return gateway.hub();
}

}  // namespace

PostgresRealtime::PostgresRealtime(const std::string& conninfo, Gateway& gateway,
                                   postgres::PgPool& pool, ClusterRelay::Timing timing)
    : cluster_(
          conninfo, with_database_rules(gateway, pool),
          [&gateway](const std::vector<std::string>& session_ids) {
              gateway.end_sessions(session_ids);
          },
          timing),
      changes_(conninfo, gateway.hub(), timing.receive_wait_ms) {}

}  // namespace quillmoth::backend::realtime
