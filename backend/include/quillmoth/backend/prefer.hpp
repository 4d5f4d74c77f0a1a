#pragma once

#include <string_view>

namespace quillmoth::backend {

// What a table request's `Prefer` header asks for: the written rows in the answer, and a total
// count of a read. Unknown preferences are ignored, as the hosted service does.
enum class PreferReturn { minimal, headers_only, representation };
enum class PreferCount { none, exact, planned, estimated };

struct Prefer {
    PreferReturn returned = PreferReturn::minimal;
    PreferCount count = PreferCount::none;

    bool representation() const { return returned == PreferReturn::representation; }
    // Every kind of count is answered with the exact count.
    bool counts() const { return count != PreferCount::none; }
};

// Reads a header of comma-separated `name=value` preferences; the last of a name wins.
Prefer parse_prefer(std::string_view header);

}  // namespace quillmoth::backend
