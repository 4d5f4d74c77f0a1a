#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/rest_query.hpp"
#include "quillmoth/backend/schema.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// A refused table statement, in the REST interface's error form {code, message, details, hint}.
class StoreError : public std::runtime_error {
  public:
    StoreError(Status status_, std::string code_, const std::string& message,
               std::string details_ = {}, std::string hint_ = {})
        : std::runtime_error(message),
          status(status_),
          code(std::move(code_)),
          details(std::move(details_)),
          hint(std::move(hint_)) {}
    Status status;
    std::string code;
    std::string details;
    std::string hint;
};

// Runs before the transaction commits with the rows the statement touched; throwing rolls back.
using BeforeCommit = std::function<void(const std::vector<nlohmann::json>&)>;

// Table statements under the access rules of the caller. Every row answered is complete and typed
// (booleans as booleans, JSON columns as JSON). Every committed change is published to the
// service's change listener.
struct SelectResult {
    std::vector<nlohmann::json> rows;
    std::optional<std::int64_t> total;  // when asked for
};

SelectResult select_rows(Service& service, const Table& table, const Caller& caller,
                         const RestQuery& query, bool count_total);
std::vector<nlohmann::json> insert_rows(Service& service, const Table& table, const Caller& caller,
                                        const std::vector<nlohmann::json>& rows,
                                        const BeforeCommit& before_commit = {});
std::vector<nlohmann::json> update_rows(Service& service, const Table& table, const Caller& caller,
                                        const std::vector<Filter>& filters,
                                        const nlohmann::json& patch,
                                        const BeforeCommit& before_commit = {});
std::vector<nlohmann::json> delete_rows(Service& service, const Table& table, const Caller& caller,
                                        const std::vector<Filter>& filters,
                                        const BeforeCommit& before_commit = {});

// The rows that go with the row `id` of `table` (a REST table or "auth_users") when it is deleted,
// found through the tables' references, as DELETE changes. Call before deleting.
std::vector<RowChange> rows_removed_with(Service& service, std::string_view table,
                                         const std::string& id);

// Runs `work` in one transaction and, once it commits, publishes the row changes it reported to
// the service's change listener. The table statements above and every other write that changes
// subscribed rows (accounts, view counts, deleted accounts) go through here, so changes are
// published from this one place.
using ChangeWork = std::function<void(std::vector<RowChange>& changes)>;
void commit_changes(Service& service, const ChangeWork& work);

// The column `name` of `table`; refused as the REST interface refuses an unknown column.
const Column& checked_column(const Table& table, const std::string& name);

// A filter operand (text of the query string) as the column's stored value: integers as numbers,
// booleans as 1 or 0, times in the backend's text form. Text of another type is refused.
nlohmann::json filter_operand(const Column& column, const std::string& text);

// A value of a request body in the column's stored form, within the column's rules; refused as
// the REST interface refuses it.
nlohmann::json body_value(const Table& table, const Column& column, const nlohmann::json& value);

// A caller that passes every rule, for the web API's own statements.
Caller service_caller();
// Shorthand for one equality filter.
Filter equals(std::string column, std::string value);

}  // namespace quillmoth::backend
