#pragma once

#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::engine {

class SketchEngine;

// Narrows the canvas's clip to the drawing selection; returns whether a selection clips it.
bool clipToSelection(const SketchEngine& engine, raster::Canvas& canvas);
// Whether a document point is inside the drawing selection; true with no selection.
bool pointInSelection(const SketchEngine& engine, double x, double y);

}  // namespace quillmoth::engine
