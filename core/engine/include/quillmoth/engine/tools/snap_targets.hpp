#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "quillmoth/tools/snapping.hpp"

namespace quillmoth::engine {

class SketchEngine;

// The boxes a moved element snaps onto: every shape and text layer (hidden ones too) except the
// moved one (`movingLayerId`; none when the marquee moves), and the marquee when something else
// moves.
std::vector<tools::BoxBounds> snapTargets(SketchEngine& engine,
                                          std::optional<std::string_view> movingLayerId);
// Snaps a box moved with the transform box onto the canvas and the other elements; a shape snaps
// by its drawn edge (half its line width out). Shift held disables snapping.
tools::SnapResult snapMove(SketchEngine& engine, const tools::TransformBox& box,
                           std::optional<std::string_view> movingLayerId, bool shiftHeld);

}  // namespace quillmoth::engine
