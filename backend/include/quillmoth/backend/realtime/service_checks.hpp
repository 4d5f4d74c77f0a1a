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

// Whether a user is among the participant rows of a live session that is still active.
bool takes_part_in_live_session(Database& database, const std::string& session_id,
                                const std::string& user_id);

ChangeEvent change_event(const RowChange& change);

}  // namespace quillmoth::backend::realtime
