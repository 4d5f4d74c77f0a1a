#include "quillmoth/backend/postgres/migrations.hpp"

#include <set>
#include <string>

namespace quillmoth::backend::postgres {
namespace {

// Any fixed number shared by every backend process: it names the lock they take while migrating.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(7215301)";

constexpr std::string_view kBookkeeping =
    "CREATE SCHEMA IF NOT EXISTS quillmoth_private;"
    "CREATE TABLE IF NOT EXISTS quillmoth_private.schema_migrations ("
    " version integer PRIMARY KEY, name text NOT NULL,"
    " applied_at timestamptz NOT NULL DEFAULT now())";

std::set<int> applied_versions(PgConnection& connection) {
    std::set<int> versions;
    for (const PgRow& row :
         connection.query("SELECT version FROM quillmoth_private.schema_migrations")) {
        versions.insert(std::stoi(row.values.front().value()));
    }
    return versions;
}

int apply_missing(PgConnection& connection) {
    connection.query(std::string(kMigrationLock));
    // Statements that find their object already there say so; that is expected here.
    connection.execute("SET LOCAL client_min_messages = warning");
    connection.execute(std::string(kBookkeeping));
    const std::set<int> applied = applied_versions(connection);
    int ran = 0;
    for (const Migration& migration : postgres_migrations()) {
        if (applied.contains(migration.version)) continue;
        connection.execute(std::string(migration.sql));
        connection.query(
            "INSERT INTO quillmoth_private.schema_migrations (version, name) VALUES ($1, $2)",
            {std::to_string(migration.version), std::string(migration.name)});
        ++ran;
    }
    return ran;
}

}  // namespace

int apply_postgres_migrations(PgConnection& connection) {
    connection.execute("BEGIN");
    try {
        const int ran = apply_missing(connection);
        connection.execute("COMMIT");
        return ran;
    } catch (...) {
        // The migration's own error is the one to report; a lost connection rolls back anyway.
        try {
            connection.execute("ROLLBACK");
        } catch (const PgError&) {
        }
        throw;
    }
}

}  // namespace quillmoth::backend::postgres
