#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quillmoth::engine {

// JSON nested deeper than this (objects and arrays, the top level counting 1) is not read: stored
// content needs 6 levels, messages and request bodies fewer; the rest is room for members other
// clients add.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The value of a JSON text, or nothing when the text is not JSON or nests deeper than `maxDepth`.
// The tree is never built deeper than the limit, so no later step (copies, comparisons, writing)
// walks an unbounded depth.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text,
                                               std::size_t maxDepth = kMaxJsonDepth);

// Whether the text is JSON nested no deeper than `maxDepth`, without building it.
bool isBoundedJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace quillmoth::engine
