/*
 * Migrates the database before building the backend's parts; the migrating connection closes at
 * the end of its scope, and a failed migration throws before the pool or the server object exists.
 */
#include "quillmoth/backend/postgres/postgres_backend.hpp"

#include "quillmoth/backend/postgres/migrations.hpp"
#include "quillmoth/backend/postgres/pg_database_server.hpp"
#include "quillmoth/backend/postgres/pg_row_store.hpp"

namespace quillmoth::backend::postgres {

PostgresBackend open_postgres_backend(const std::string& url, std::size_t pool_size) {
    {
        PgConnection migrating(url);
        apply_postgres_migrations(migrating);
    }
    return {std::make_unique<PgDatabaseServer>(url),
            std::make_shared<PgRowStore>(std::make_shared<PgPool>(url, pool_size))};
}

}  // namespace quillmoth::backend::postgres
