#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoth::backend {

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, Is, In };

struct Filter {
    std::string column;
    FilterOp op = FilterOp::Eq;
    bool negated = false;
    std::vector<std::string> values;  // one value, or the members of an `in` list
};

struct OrderTerm {
    std::string column;
    bool descending = false;
    std::optional<bool> nulls_first;  // none: nulls sort as if larger than every value
};

// The parts of a table request's query string: which columns, which rows, in which order.
struct RestQuery {
    std::vector<std::string> select;  // empty: every column
    std::vector<Filter> filters;
    std::vector<OrderTerm> order;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;
};

struct RestQueryError {
    std::string message;
    std::string details;
};

// Reads a query string such as "select=id,title&user_id=eq.42&order=updated_at.desc&limit=1".
// Column names are not checked here; the table does that.
std::variant<RestQuery, RestQueryError> parse_rest_query(std::string_view query_string);

}  // namespace quillmoth::backend
