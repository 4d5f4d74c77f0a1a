#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// The database's announcements of committed row changes, as each backend process receives them:
// {"table", "type", "record", "old_record"} in commit order, whichever process wrote them. Changes
// announced by reference are read from where the database kept them.
class ChangeFeed {
  public:
    explicit ChangeFeed(const std::string& conninfo);

    // The changes announced so far, waiting up to `timeout_ms` for the first when none is there
    // (anew after each notification that is not a change).
    std::vector<nlohmann::json> next_changes(int timeout_ms);

    // Removes changes kept by reference once every listener has had time to read them.
    void remove_kept_changes_older_than(int seconds);

  private:
    PgConnection connection_;
};

}  // namespace quillmoth::backend::postgres
