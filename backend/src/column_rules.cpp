/*
 * Checks a single column value before it is stored, standing in for database check constraints.
 * check_column_value applies a general size cap to strings, then looks for the table and column in
 * kRules and asks holds whether the rule is met. A breach leaves through refuse as a StoreError,
 * so a normal return means the value passed. Columns without an entry in kRules get the size cap
 * alone.
 */
#include "quillmoth/backend/column_rules.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "quillmoth/backend/table_store.hpp"

namespace quillmoth::backend {
namespace {

enum class Rule {
    MaxBytes,  // text of at most `limit` bytes
    WebUrl,    // an http or https address of at most `limit` bytes
    Range,     // an integer from 1 to `limit`
    Token,     // 32 lowercase hexadecimal digits: 16 random bytes, never guessable
};

// The meaning of limit depends on rule: bytes for MaxBytes and WebUrl, the highest number for
// Range. Token has a fixed length and leaves it at 0.
struct ColumnRule {
    std::string_view table;
    std::string_view column;
    Rule rule;
    std::int64_t limit = 0;
};

constexpr std::int64_t kMaxUrlBytes = 2048;
constexpr auto kDisplayName = static_cast<std::int64_t>(kMaxDisplayNameBytes);

// Names must match the table and column exactly, because a misspelt entry would simply never
// apply.
constexpr std::array kRules = {
    ColumnRule{"users", "display_name", Rule::MaxBytes, kDisplayName},
    ColumnRule{"users", "avatar_url", Rule::WebUrl, kMaxUrlBytes},
    ColumnRule{"users", "avatar_key", Rule::MaxBytes, 200},
    ColumnRule{"sketches", "width", Rule::Range, kMaxCanvasSide},
    ColumnRule{"sketches", "height", Rule::Range, kMaxCanvasSide},
    ColumnRule{"sketch_public_links", "token", Rule::Token},
    ColumnRule{"sketch_live_sessions", "token", Rule::Token},
    ColumnRule{"user_brushes", "author_display_name", Rule::MaxBytes, kDisplayName},
    ColumnRule{"community_brushes", "author_display_name", Rule::MaxBytes, kDisplayName},
    ColumnRule{"community_brushes", "author_avatar_url", Rule::WebUrl, kMaxUrlBytes},
    ColumnRule{"user_fonts", "author_display_name", Rule::MaxBytes, kDisplayName},
    ColumnRule{"community_fonts", "author_display_name", Rule::MaxBytes, kDisplayName},
    ColumnRule{"community_fonts", "author_avatar_url", Rule::WebUrl, kMaxUrlBytes},
};

// Counts bytes, not characters, so a two-byte UTF-8 letter uses two of the limit. Values that are
// not strings pass.
bool within(const nlohmann::json& stored, std::int64_t limit) {
    return !stored.is_string() ||
           stored.get_ref<const std::string&>().size() <= static_cast<std::size_t>(limit);
}

bool web_url(const std::string& text) {
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    std::string scheme;
    for (const char c : text.substr(0, text.find(':'))) scheme.push_back(lower(c));
    return (scheme == "http" || scheme == "https") && text.compare(scheme.size(), 3, "://") == 0 &&
           std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool token(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Judges only values of the JSON type the rule is about; for example, a string in a Range column
// returns true here.
bool holds(const ColumnRule& rule, const nlohmann::json& stored) {
    switch (rule.rule) {
        case Rule::MaxBytes:
            return within(stored, rule.limit);
        case Rule::WebUrl:
            return within(stored, rule.limit) &&
                   (!stored.is_string() || web_url(stored.get_ref<const std::string&>()));
        case Rule::Range:
            return !stored.is_number_integer() ||
                   (stored.get<std::int64_t>() >= 1 && stored.get<std::int64_t>() <= rule.limit);
        case Rule::Token:
            return !stored.is_string() || token(stored.get_ref<const std::string&>());
    }
    // Reached only if rule holds a value outside the enumerators, in which case the value is
    // refused.
    return false;
}

// 23514 is PostgreSQL's code for a check violation, and the message follows its wording. A bad
// width in sketches names the constraint "sketches_width_check".
[[noreturn]] void refuse(const Table& table, const Column& column) {
    throw StoreError(Status::bad_request, "23514",
                     "new row for relation \"" + table.name + "\" violates check constraint \"" +
                         table.name + "_" + column.name + "_check\"");
}

}  // namespace

void check_column_value(const Table& table, const Column& column, const nlohmann::json& stored) {
    // Null satisfies each rule, as it does for a check constraint in SQL.
    if (stored.is_null()) return;
    if (!within(stored, static_cast<std::int64_t>(kMaxValueBytes))) refuse(table, column);
    for (const ColumnRule& rule : kRules) {
        if (rule.table == table.name && rule.column == column.name && !holds(rule, stored)) {
            refuse(table, column);
        }
    }
}

}  // namespace quillmoth::backend
