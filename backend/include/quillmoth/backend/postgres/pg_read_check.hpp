#pragma once

#include <memory>

#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/realtime/access.hpp"

namespace quillmoth::backend::postgres {

// Whether a user may read a changed row, decided by the table's own read policies in PostgreSQL
// applied to the row as it was sent (a deleted row is no longer there to select). Runs as the
// user, so the policies see the same auth.uid() as the user's own requests. A row that cannot be
// checked is not delivered.
realtime::ReadCheck policy_read_check(std::shared_ptr<PgPool> pool);

}  // namespace quillmoth::backend::postgres
