#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend {

// No text or JSON value of a row is larger than sketch content may be.
inline constexpr std::size_t kMaxValueBytes = 64u * 1024 * 1024;
// The name others see of a user, as the account settings take it.
inline constexpr std::size_t kMaxDisplayNameBytes = 100;
// A canvas side, in pixels.
inline constexpr std::int64_t kMaxCanvasSide = 32768;

// What a value must be beyond its type, checked on every row written by anyone (the table
// interface, the web API, the service credential), so no path goes around the web API's rules.
// Throws StoreError 23514 naming the column's check when `stored` (the value as stored: text,
// integer or the JSON text of a JSON column) breaks it.
void check_column_value(const Table& table, const Column& column, const nlohmann::json& stored);

}  // namespace quillmoth::backend
