#pragma once

#include <vector>

#include "quillmoth/backend/realtime/access.hpp"
#include "quillmoth/backend/realtime/hub.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend::realtime {

// The realtime service's view of sign-in: the publishable key (or no token) is anonymous; any
// other token must be a live session's access token, exactly as the REST interface demands.
TokenCheck service_token_check(const Service& service);

// A row is offered to a subscriber when the table's read rule holds for the row as it was
// written (or, for a delete, as it was before), evaluated for the subscriber's user.
ReadCheck service_read_check(Database& database);

ChangeEvent change_event(const RowChange& change);

}  // namespace quillmoth::backend::realtime
