#pragma once

#include <string>

#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/realtime/access.hpp"

namespace quillmoth::backend::realtime {

// On PostgreSQL a row is offered to a subscriber when the table's row-level read policies, as
// the database holds them, pass for the row as it was written (the old row for a delete),
// evaluated as the subscriber's role and user.
ReadCheck postgres_read_check(postgres::PgPool& pool);

// Whether a user is among the participant rows of a live session that is still active.
bool takes_part_in_live_session(postgres::PgPool& pool, const std::string& session_id,
                                const std::string& user_id);

}  // namespace quillmoth::backend::realtime
