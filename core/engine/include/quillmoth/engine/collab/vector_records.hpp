// Text and shape records carried by live events, checked before they are drawn.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "quillmoth/engine/layer.hpp"

namespace quillmoth::engine::collab {

// The largest font size and line width a live record may ask for.
inline constexpr double kMaxFontSize = 10'000;
inline constexpr double kMaxLineWidth = 10'000;

// From an object with `content`, `x`, `y`, `fontSize` and optionally `color`, `userFontId`
// (string or null), `bold`, `italic`; nothing when a field is missing, mistyped or out of bounds.
std::optional<TextRecord> textRecordOf(const nlohmann::json& json);
// A whole shape record; nothing when a field is mistyped or out of bounds.
std::optional<ShapeRecord> shapeRecordOf(const nlohmann::json& json);

}  // namespace quillmoth::engine::collab
