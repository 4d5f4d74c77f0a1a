#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/rest_query.hpp"
#include "quillmoth/backend/schema.hpp"
#include "quillmoth/backend/table_store.hpp"

namespace quillmoth::backend {

// The REST tables on a database server that enforces the access rules itself. Each statement runs
// in its own transaction as its caller; `before_commit` runs inside it with the rows it touched.
// Writes answer the changes they made; the table store publishes them once committed.
class RowStore {
  public:
    virtual ~RowStore() = default;
    virtual SelectResult select(const Table& table, const Caller& caller, const RestQuery& query,
                                bool count_total) = 0;
    virtual std::vector<RowChange> insert(const Table& table, const Caller& caller,
                                          const std::vector<nlohmann::json>& rows,
                                          const BeforeCommit& before_commit) = 0;
    virtual std::vector<RowChange> update(const Table& table, const Caller& caller,
                                          const std::vector<Filter>& filters,
                                          const nlohmann::json& patch,
                                          const BeforeCommit& before_commit) = 0;
    virtual std::vector<RowChange> remove(const Table& table, const Caller& caller,
                                          const std::vector<Filter>& filters,
                                          const BeforeCommit& before_commit) = 0;
};

}  // namespace quillmoth::backend
