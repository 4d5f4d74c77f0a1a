/*
 * Reads the return and count preferences from a Prefer header. parse_prefer cuts the header at its
 * commas, splits each item at its first equals sign and looks the value up; whatever it does not
 * recognise is skipped without an error.
 */
#include "quillmoth/backend/prefer.hpp"

#include <optional>

namespace quillmoth::backend {
namespace {

// Text of only spaces and tabs gives an empty view. The result points into the caller's text and
// copies nothing.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<PreferReturn> return_named(std::string_view value) {
    if (value == "minimal") return PreferReturn::minimal;
    if (value == "headers-only") return PreferReturn::headers_only;
    if (value == "representation") return PreferReturn::representation;
    return std::nullopt;
}

std::optional<PreferCount> count_named(std::string_view value) {
    if (value == "exact") return PreferCount::exact;
    if (value == "planned") return PreferCount::planned;
    if (value == "estimated") return PreferCount::estimated;
    return std::nullopt;
}

}  // namespace

Prefer parse_prefer(std::string_view header) {
    Prefer prefer;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view item = trimmed(header.substr(0, comma));
        // Without a comma the rest becomes empty, which ends the loop.
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(item.substr(0, equals));
        const std::string_view value = trimmed(item.substr(equals + 1));
        if (name == "return") {
            // An unknown value leaves an earlier one in place, and a later known value replaces
            // it: "return=minimal, return=x" stays minimal.
            if (const auto returned = return_named(value)) prefer.returned = *returned;
        } else if (name == "count") {
            if (const auto count = count_named(value)) prefer.count = *count;
        }
    }
    return prefer;
}

}  // namespace quillmoth::backend
