#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/row_store.hpp"

namespace quillmoth::backend::postgres {

// What the backend needs to serve from PostgreSQL: its own statements and the REST tables.
struct PostgresBackend {
    std::unique_ptr<DatabaseServer> statements;
    std::shared_ptr<RowStore> rows;
};

// Brings the database at `url` up to date and opens the backend's statements and a pool of
// `pool_size` connections for the REST tables. Throws when the database cannot be reached.
PostgresBackend open_postgres_backend(const std::string& url, std::size_t pool_size);

}  // namespace quillmoth::backend::postgres
