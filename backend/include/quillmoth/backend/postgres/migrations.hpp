#pragma once

#include <span>
#include <string_view>

#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// One file of backend/migrations/, built into the program; versions count up from 1.
struct Migration {
    int version;
    std::string_view name;
    std::string_view sql;
};

std::span<const Migration> postgres_migrations();

// Brings the database's schema up to date: runs, in one transaction, each migration not yet
// recorded in quillmoth_private.schema_migrations. Processes starting together wait for each
// other, so every migration runs once. Answers how many ran.
int apply_postgres_migrations(PgConnection& connection);

}  // namespace quillmoth::backend::postgres
