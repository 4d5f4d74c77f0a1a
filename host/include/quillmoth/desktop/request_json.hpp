#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::desktop {

// Where a key was given twice: the keys leading to the object that holds it, and the key.
struct DuplicateKey {
    std::vector<std::string> path;
    std::string key;
};

// A parsed request and the first key that any of its objects held twice (one of the top-level
// object, when there is one).
struct ParsedJson {
    Json value;
    std::optional<DuplicateKey> duplicate;
};

// Parses JSON text from a caller. Texts are moved into the value as they are read, never copied
// again, so a large payload is held once. Throws CommandError with the reader's text when the
// text is not JSON.
[[nodiscard]] ParsedJson parse_request_json(std::string_view text);

// The invalid-argument error of a duplicate key inside a command's arguments (`path` starts at the
// argument object).
[[nodiscard]] std::string duplicate_argument_error(std::string_view command,
                                                   const DuplicateKey& duplicate);

}  // namespace quillmoth::desktop
