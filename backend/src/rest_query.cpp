/*
 * Parses a PostgREST-style query string into a RestQuery of selected columns, filters, order
 * terms, limit and offset. parse_rest_query walks the pairs in order: reserved keys are handled by
 * name, and another plain name is read as a column to filter on. The helpers report failure as an
 * empty optional, which becomes a RestQueryError that quotes the offending parameter, and the
 * first failure ends the parse. Only syntax is checked here, so a column in the result need not
 * exist in the table.
 */
#include "quillmoth/backend/rest_query.hpp"

#include <array>
#include <charconv>

#include "quillmoth/backend/http_util.hpp"

namespace quillmoth::backend {
namespace {

constexpr std::size_t kMaxInMembers = 1000;

// Accepts 1 to 63 ASCII letters, digits and underscores, which keeps quotes, dots and spaces out
// of column names.
bool plain_name(std::string_view name) {
    if (name.empty() || name.size() > 63) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> non_negative(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so `12x` fails, as do an empty text, `-1` and a number
    // beyond 64 bits.
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<FilterOp> op_named(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, FilterOp>, 10> kOps = {{
        {"eq", FilterOp::Eq},
        {"neq", FilterOp::Neq},
        {"gt", FilterOp::Gt},
        {"gte", FilterOp::Gte},
        {"lt", FilterOp::Lt},
        {"lte", FilterOp::Lte},
        {"like", FilterOp::Like},
        {"ilike", FilterOp::Ilike},
        {"is", FilterOp::Is},
        {"in", FilterOp::In},
    }};
    for (const auto& [n, op] : kOps) {
        if (n == name) return op;
    }
    return std::nullopt;
}

// "(a,b,"c,d")": members separated by commas; double quotes keep commas and parentheses.
std::optional<std::vector<std::string>> in_members(std::string_view text) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::vector<std::string> members;
    // `()` is a valid empty list, kept apart from the empty optional that means bad syntax.
    if (text.empty()) return members;
    std::string current;
    bool quoted = false;
    // quoted is true between the quotes, was_quoted until the member ends. The second keeps a
    // quoted member from being trimmed and lets text after its closing quote be refused, so
    // `("a"b)` fails.
    bool was_quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A backslash inside quotes takes the next character as it is, so `\"` does not close
            // the member.
            if (c == '\\' && i + 1 < text.size()) {
                current.push_back(text[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                current.push_back(c);
            }
        } else if (c == '"' && current.empty() && !was_quoted) {
            // A quote opens a member only at its very start; further into an unquoted member it is
            // an ordinary character.
            quoted = was_quoted = true;
        } else if (c == ',') {
            members.push_back(was_quoted ? current : std::string(trim(current)));
            current.clear();
            was_quoted = false;
            if (members.size() > kMaxInMembers) return std::nullopt;
        } else if (was_quoted) {
            return std::nullopt;  // text after a closing quote
        } else {
            current.push_back(c);
        }
    }
    if (quoted) return std::nullopt;
    // The last member has no comma after it, so it is added here; `(a,)` thus gives `a` and an
    // empty member.
    members.push_back(was_quoted ? current : std::string(trim(current)));
    return members;
}

std::optional<Filter> parse_filter(const std::string& column, std::string_view text) {
    Filter filter;
    filter.column = column;
    // `not.in.(1,2)` becomes a negated In with the values 1 and 2.
    if (text.substr(0, 4) == "not.") {
        filter.negated = true;
        text.remove_prefix(4);
    }
    // Only the first dot separates, so `eq.1.5` keeps the operand `1.5`.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto op = op_named(text.substr(0, dot));
    if (!op) return std::nullopt;
    filter.op = *op;
    const std::string_view operand = text.substr(dot + 1);
    if (*op == FilterOp::In) {
        auto members = in_members(operand);
        if (!members) return std::nullopt;
        filter.values = std::move(*members);
    } else if (*op == FilterOp::Is) {
        // Only these three words may follow `is`, while a comparison such as `eq` takes any text,
        // even an empty one.
        if (operand != "null" && operand != "true" && operand != "false") return std::nullopt;
        filter.values.emplace_back(operand);
    } else {
        filter.values.emplace_back(operand);
    }
    return filter;
}

std::optional<std::vector<std::string>> parse_select(std::string_view text) {
    std::vector<std::string> columns;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        if (item == "*") {
            columns.clear();
            columns.emplace_back("*");
        } else if (plain_name(item)) {
            columns.emplace_back(item);
        } else {
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    for (const auto& c : columns) {
        // A `*` at any place in the list wins, and an empty list stands for all columns, so `id,*`
        // and `*,id` give the same empty result. An empty `select=` is different: it fails, since
        // an empty item is not a plain name.
        if (c == "*") return std::vector<std::string>{};
    }
    return columns;
}

std::optional<std::vector<OrderTerm>> parse_order(std::string_view text) {
    std::vector<OrderTerm> terms;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view item = trim(text.substr(0, comma));
        OrderTerm term;
        const std::size_t dot = item.find('.');
        term.column = std::string(item.substr(0, dot));
        if (!plain_name(term.column)) return std::nullopt;
        item = dot == std::string_view::npos ? std::string_view() : item.substr(dot + 1);
        // Modifiers may come in any order, and a later one overrides an earlier one on the same
        // point: `name.desc.nullslast` gives descending true and nulls_first false.
        while (!item.empty()) {
            const std::size_t next = item.find('.');
            const std::string_view word = item.substr(0, next);
            if (word == "asc")
                term.descending = false;
            else if (word == "desc")
                term.descending = true;
            else if (word == "nullsfirst")
                term.nulls_first = true;
            else if (word == "nullslast")
                term.nulls_first = false;
            else
                return std::nullopt;
            item = next == std::string_view::npos ? std::string_view() : item.substr(next + 1);
        }
        terms.push_back(std::move(term));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return terms;
}

}  // namespace

std::variant<RestQuery, RestQueryError> parse_rest_query(std::string_view query_string) {
    const auto params = parse_query(query_string);
    if (!params)
        return RestQueryError{"failed to parse query string", "a percent escape is malformed"};
    RestQuery query;
    // Repeated filters add up, so `a=gt.1&a=lt.9` keeps both, while a repeated select, order,
    // limit or offset replaces the earlier one.
    for (const auto& [key, value] : *params) {
        if (key == "select") {
            auto select = parse_select(value);
            if (!select)
                return RestQueryError{"failed to parse select parameter (" + value + ")",
                                      "only plain column names and * are supported"};
            query.select = std::move(*select);
        } else if (key == "order") {
            auto order = parse_order(value);
            if (!order)
                return RestQueryError{"failed to parse order (" + value + ")",
                                      "expected column.asc or column.desc"};
            query.order = std::move(*order);
        } else if (key == "limit" || key == "offset") {
            const auto number = non_negative(value);
            if (!number)
                return RestQueryError{"failed to parse " + key + " (" + value + ")",
                                      "expected a non-negative integer"};
            (key == "limit" ? query.limit : query.offset) = number;
        } else if (key == "columns" || key == "on_conflict") {
            continue;  // the client names the inserted columns; the body says the same
        } else if (!plain_name(key)) {
            return RestQueryError{"failed to parse filter (" + key + ")",
                                  "unsupported filter or logical operator"};
        } else {
            auto filter = parse_filter(key, value);
            if (!filter)
                return RestQueryError{"failed to parse filter (" + value + ")",
                                      "unexpected operator or operand"};
            query.filters.push_back(std::move(*filter));
        }
    }
    return query;
}

}  // namespace quillmoth::backend
