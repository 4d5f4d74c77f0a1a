#pragma once

#include "quillmoth/backend/postgres/pg_connection.hpp"
#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/rest_query.hpp"
#include "quillmoth/backend/schema.hpp"
#include "quillmoth/backend/table_store.hpp"

namespace quillmoth::backend::postgres {

// Reads rows of a REST table on a connection whose transaction already runs as the caller (see
// PgPool::run_as), so the database's row-level security alone decides which rows are seen. Rows
// come complete and in the same shapes as from SQLite: booleans as booleans, JSON columns as JSON,
// times as UTC text with microseconds. Refusals are StoreErrors in the REST interface's form.
SelectResult select_table_rows(PgConnection& db, const Table& table, const RestQuery& query,
                               bool count_total);

// Inserts rows of a REST table the same way: columns a row does not name take the database's
// defaults (ids, times, the caller's id), the database's rules and grants refuse what the caller
// may not write, and the inserted rows are answered in the shapes above.
std::vector<nlohmann::json> insert_table_rows(PgConnection& db, const Table& table,
                                              const RequestCaller& caller,
                                              const std::vector<nlohmann::json>& rows);

// Updates the rows the filters match that the caller may update, as the changes (new and old
// row) it made; the database's rules and grants refuse a change the caller may not make.
std::vector<RowChange> update_table_rows(PgConnection& db, const Table& table,
                                         const RequestCaller& caller,
                                         const std::vector<Filter>& filters,
                                         const nlohmann::json& patch);

// Deletes the rows the filters match that the caller may delete, as the changes (old row) it made.
// Rows that reference them go with them by the tables' references.
std::vector<RowChange> delete_table_rows(PgConnection& db, const Table& table,
                                         const RequestCaller& caller,
                                         const std::vector<Filter>& filters);

}  // namespace quillmoth::backend::postgres
