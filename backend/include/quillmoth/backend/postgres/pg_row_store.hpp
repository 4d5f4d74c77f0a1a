#pragma once

#include <memory>

#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/row_store.hpp"

namespace quillmoth::backend::postgres {

// The REST tables on PostgreSQL: each statement runs on a pooled connection in its own
// transaction as its caller (role and verified claims), so PostgreSQL's row-level security and
// grants decide what the caller sees and may write.
class PgRowStore final : public RowStore {
  public:
    explicit PgRowStore(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}

    SelectResult select(const Table& table, const Caller& caller, const RestQuery& query,
                        bool count_total) override;
    std::vector<RowChange> insert(const Table& table, const Caller& caller,
                                  const std::vector<nlohmann::json>& rows,
                                  const BeforeCommit& before_commit) override;
    std::vector<RowChange> update(const Table& table, const Caller& caller,
                                  const std::vector<Filter>& filters, const nlohmann::json& patch,
                                  const BeforeCommit& before_commit) override;
    std::vector<RowChange> remove(const Table& table, const Caller& caller,
                                  const std::vector<Filter>& filters,
                                  const BeforeCommit& before_commit) override;

  private:
    std::shared_ptr<PgPool> pool_;
};

// The role and claims a caller's statements run with.
RequestCaller request_caller(const Caller& caller);

}  // namespace quillmoth::backend::postgres
