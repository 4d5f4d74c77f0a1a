/*
 * Carries out the REST interface's reads and writes on PostgreSQL under the caller's own role.
 * Each store method turns the Caller into a RequestCaller and hands the pool's run_as a callback,
 * which builds and runs the statements on the connection it is given. Writes gather their results
 * as RowChange records and pass the rows to before_commit as the last step inside that callback,
 * before the changes are returned.
 */
#include "quillmoth/backend/postgres/pg_row_store.hpp"

#include "quillmoth/backend/postgres/pg_table_statements.hpp"

namespace quillmoth::backend::postgres {
namespace {

using Role = RequestCaller::Role;

// An empty before_commit is allowed and skips the copying of rows. An exception from it is not
// caught here, so it leaves the run_as callback and the write returns no changes.
void run_before_commit(const BeforeCommit& before_commit, const std::vector<RowChange>& changes) {
    if (!before_commit) return;
    std::vector<nlohmann::json> rows;
    rows.reserve(changes.size());
    // A delete has a null record, so its old row is handed over; inserts and updates hand over the
    // new one.
    for (const RowChange& change : changes)
        rows.push_back(change.record.is_null() ? change.old_record : change.record);
    before_commit(rows);
}

}  // namespace

RequestCaller request_caller(const Caller& caller) {
    switch (caller.role) {
        case Caller::Role::Service:
            return {Role::Service, nlohmann::json{{"role", "service_role"}}.dump()};
        case Caller::Role::User: {
            // Claims that are not an object start as null, which turns into an object at the first
            // assignment. sub and role are set after the copy so that they replace entries of the
            // same name in the caller's claims.
            nlohmann::json claims = caller.claims.is_object() ? caller.claims : nlohmann::json{};
            claims["sub"] = caller.user_id;
            claims["role"] = "authenticated";
            return {Role::Authenticated, claims.dump()};
        }
        case Caller::Role::Anon:
            break;
    }
    return {Role::Anon, nlohmann::json{{"role", "anon"}}.dump()};
}

SelectResult PgRowStore::select(const Table& table, const Caller& caller, const RestQuery& query,
                                bool count_total) {
    return pool_->run_as(request_caller(caller), [&](PgConnection& db) {
        return select_table_rows(db, table, query, count_total);
    });
}

std::vector<RowChange> PgRowStore::insert(const Table& table, const Caller& caller,
                                          const std::vector<nlohmann::json>& rows,
                                          const BeforeCommit& before_commit) {
    const RequestCaller as = request_caller(caller);
    return pool_->run_as(as, [&](PgConnection& db) {
        std::vector<RowChange> changes;
        // The nullptr becomes a JSON null old_record, as an inserted row has no earlier state.
        for (nlohmann::json& row : insert_table_rows(db, table, as, rows))
            changes.push_back({table.name, "INSERT", std::move(row), nullptr});
        run_before_commit(before_commit, changes);
        return changes;
    });
}

std::vector<RowChange> PgRowStore::update(const Table& table, const Caller& caller,
                                          const std::vector<Filter>& filters,
                                          const nlohmann::json& patch,
                                          const BeforeCommit& before_commit) {
    const RequestCaller as = request_caller(caller);
    return pool_->run_as(as, [&](PgConnection& db) {
        std::vector<RowChange> changes = update_table_rows(db, table, as, filters, patch);
        run_before_commit(before_commit, changes);
        return changes;
    });
}

std::vector<RowChange> PgRowStore::remove(const Table& table, const Caller& caller,
                                          const std::vector<Filter>& filters,
                                          const BeforeCommit& before_commit) {
    const RequestCaller as = request_caller(caller);
    return pool_->run_as(as, [&](PgConnection& db) {
        std::vector<RowChange> changes = delete_table_rows(db, table, as, filters);
        run_before_commit(before_commit, changes);
        return changes;
    });
}

}  // namespace quillmoth::backend::postgres
