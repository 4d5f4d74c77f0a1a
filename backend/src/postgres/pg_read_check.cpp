#include "quillmoth/backend/postgres/pg_read_check.hpp"

#include "quillmoth/backend/postgres/pg_row_store.hpp"
#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend::postgres {
namespace {

// The read policies of a table for the request's role, as one condition on a row of the table
// named by the table itself; "false" when no policy lets the role read.
std::string read_condition(PgConnection& db, const std::string& table) {
    std::string allowed;
    std::string required;
    for (const PgRow& policy :
         db.query("SELECT qual, permissive FROM pg_policies WHERE schemaname = 'public' AND "
                  "tablename = $1 AND cmd IN ('SELECT', 'ALL') AND qual IS NOT NULL AND "
                  "(current_role = ANY (roles) OR 'public' = ANY (roles))",
                  {table})) {
        const std::string qual = "(" + policy.values.at(0).value() + ")";
        if (policy.values.at(1).value_or("") == "PERMISSIVE") {
            allowed += (allowed.empty() ? "" : " OR ") + qual;
        } else {
            required += " AND " + qual;
        }
    }
    return allowed.empty() ? std::string("false") : "(" + allowed + ")" + required;
}

bool may_read(PgPool& pool, const std::string& user_id, const Table& table,
              const nlohmann::json& row) {
    Caller caller;
    if (!user_id.empty()) {
        caller.role = Caller::Role::User;
        caller.user_id = user_id;
        caller.claims = nlohmann::json::object();
    }
    return pool.run_as(request_caller(caller), [&](PgConnection& db) {
        // The table name comes from the schema; the policies' text from the database itself.
        const std::string quoted = "\"" + table.name + "\"";
        const auto found =
            db.query("SELECT 1 FROM jsonb_populate_record(NULL::public." + quoted +
                         ", $1::jsonb) AS " + quoted + " WHERE " + read_condition(db, table.name),
                     {row.dump()});
        return !found.empty();
    });
}

}  // namespace

realtime::ReadCheck policy_read_check(std::shared_ptr<PgPool> pool) {
    return [pool = std::move(pool)](const std::string& user_id, const std::string& table_name,
                                    const nlohmann::json& row) {
        const Table* table = find_rest_table(table_name);
        if (table == nullptr || !row.is_object()) return false;
        try {
            return may_read(*pool, user_id, *table, row);
        } catch (const PgError&) {
            return false;
        }
    };
}

}  // namespace quillmoth::backend::postgres
