/*
 * Answers two access questions from the database: may a user read a changed row, and does a user
 * take part in an active live session. For the first, the table's read policies are turned into
 * one SQL condition, kept per table and role, and evaluated against the row passed as JSON. For
 * the second, a single query joins participants and sessions under the service role. Both treat
 * SQLSTATE class 22, bad data, as a no and let other database errors reach the caller.
 */
#include "quillmoth/backend/realtime/postgres_checks.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend::realtime {
namespace {

using postgres::PgConnection;
using postgres::PgError;
using postgres::PgPool;
using postgres::RequestCaller;

RequestCaller caller_of(const std::string& user_id) {
    if (user_id.empty()) return {};
    return {RequestCaller::Role::Authenticated,
            nlohmann::json{{"sub", user_id}, {"role", "authenticated"}}.dump()};
}

const char* role_name(const RequestCaller& caller) {
    return caller.role == RequestCaller::Role::Authenticated ? "authenticated" : "anon";
}

// The condition a row of `table` must meet for `role` to read it: any permissive read policy,
// and every restrictive one. Policies come from the database's catalog, never from a request.
std::string read_condition(PgConnection& connection, const std::string& table,
                           const std::string& role) {
    std::string permissive;
    std::string restrictive;
    for (const auto& policy : connection.query(
             "SELECT permissive, qual FROM pg_policies WHERE schemaname = 'public' "
             "AND tablename = $1 AND cmd IN ('SELECT', 'ALL') AND qual IS NOT NULL "
             "AND ($2::name = ANY (roles) OR 'public'::name = ANY (roles)) ORDER BY policyname",
             {table, role})) {
        std::string& group = *policy.at("permissive") == "PERMISSIVE" ? permissive : restrictive;
        // Permissive policies a and b with a restrictive c end up as "((a) OR (b)) AND (c)"; the
        // brackets keep an OR inside one policy from spilling into its neighbours.
        if (!group.empty()) group.append(&group == &permissive ? " OR " : " AND ");
        group.append("(").append(*policy.at("qual")).append(")");
    }
    // Restrictive policies only narrow access, so without a permissive one no row is readable.
    if (permissive.empty()) return "false";
    return restrictive.empty() ? permissive : "(" + permissive + ") AND " + restrictive;
}

// The callable behind the read check; its mutex guards the cache of conditions that concurrent
// calls share.
class PolicyReadCheck {
  public:
    explicit PolicyReadCheck(PgPool& pool) : pool_(pool) {}

    bool operator()(const std::string& user_id, const std::string& table_name,
                    const nlohmann::json& row) {
        const Table* table = find_rest_table(table_name);
        if (table == nullptr || !row.is_object()) return false;
        const RequestCaller caller = caller_of(user_id);
        try {
            return read_as(caller, *table, row);
        } catch (const PgError& error) {
            // A row whose values do not fit the table's types is offered to nobody.
            if (error.sqlstate().starts_with("22")) return false;
            throw;
        }
    }

  private:
    bool read_as(const RequestCaller& caller, const Table& table, const nlohmann::json& row) {
        return pool_.run_as(caller, [&](PgConnection& connection) {
            // The reference stays good after the lock is released, because map nodes do not move
            // and nothing erases or rewrites an entry.
            const std::string& condition = condition_for(connection, table.name, caller);
            // The row stands in for the table under the table's own name, as the policies see it.
            const std::string name = "\"" + table.name + "\"";
            // The condition is spliced in as SQL text while the row travels as a parameter. One
            // row is built from the JSON, so a result comes back only if the condition is true;
            // null counts as no.
            return !connection
                        .query("SELECT 1 FROM jsonb_populate_record(NULL::public." + name +
                                   ", $1::jsonb) AS " + name + " WHERE " + condition,
                               {row.dump()})
                        .empty();
        });
    }

    const std::string& condition_for(PgConnection& connection, const std::string& table,
                                     const RequestCaller& caller) {
        const std::string role = role_name(caller);
        // Held through the catalog query as well, so two callers do not read the same policies
        // twice; if the query throws, nothing is stored and the next call tries again.
        const std::lock_guard lock(mutex_);
        const auto key = std::make_pair(table, role);
        auto found = conditions_.find(key);
        if (found == conditions_.end())
            found = conditions_.emplace(key, read_condition(connection, table, role)).first;
        return found->second;
    }

    PgPool& pool_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> conditions_;
};

}  // namespace

ReadCheck postgres_read_check(PgPool& pool) {
    // A mutex member rules out copying, so the callable holds the object by shared pointer and its
    // copies use one cache.
    auto check = std::make_shared<PolicyReadCheck>(pool);
    return [check](const std::string& user_id, const std::string& table,
                   const nlohmann::json& row) { return (*check)(user_id, table, row); };
}

bool takes_part_in_live_session(PgPool& pool, const std::string& session_id,
                                const std::string& user_id) {
    if (user_id.empty()) return false;
    try {
        return pool.run_as({RequestCaller::Role::Service, "{}"}, [&](PgConnection& connection) {
            return !connection
                        .query(
                            "SELECT 1 FROM public.sketch_live_participants p "
                            "JOIN public.sketch_live_sessions s ON s.id = p.session_id "
                            "WHERE p.session_id = $1::uuid AND p.user_id = $2::uuid "
                            "AND s.status = 'active'",
                            {session_id, user_id})
                        .empty();
        });
    } catch (const PgError& error) {
        // A channel name whose session id is not a uuid names no session.
        if (error.sqlstate().starts_with("22")) return false;
        throw;
    }
}

}  // namespace quillmoth::backend::realtime
