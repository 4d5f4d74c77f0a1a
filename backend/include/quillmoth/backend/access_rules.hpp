#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmoth::backend {

// A cached count column that the backend fills itself from the rows it counts.
struct CachedCount {
    std::string column;         // e.g. hearts_count
    std::string source_table;   // e.g. community_brush_hearts
    std::string source_column;  // the column there that points at this row
};

// Who may touch which rows of one table. Each rule is an SQL condition on the row `r`, with
// `:uid` the signed-in user's id (NULL for a caller without a user). A row is:
// - read when `read` holds;
// - inserted when `insert_check` holds for the new row;
// - updated when `update_using` holds for the old row and `update_check` for the new one;
// - deleted when `delete_using` holds.
// The service credential passes every rule. Rows a rule hides are simply not matched by updates
// and deletes; a new row that fails its check refuses the whole statement.
struct TableRules {
    std::string read;
    std::string insert_check;
    std::string update_using;
    std::string update_check;
    std::string delete_using;
    // Any signed-in user may update these columns alone; their values are recounted, never taken
    // from the request.
    std::vector<CachedCount> cached_counts;
};

const TableRules& rules_for(std::string_view table);

// Columns that only the service itself writes (a public link's view counter): any other caller
// naming one in an insert or update is refused.
bool written_by_service_only(std::string_view table, std::string_view column);

}  // namespace quillmoth::backend
