#pragma once

#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::raster {

// The target's pixels in the canvas's local coordinates (the bounding box when the transform
// turns), widened by `margin`: the only place where drawing can leave a mark. Empty when the
// transform cannot be inverted.
Rect local_target_bounds(const Canvas& canvas, double margin = 0);

}  // namespace quillmoth::raster
