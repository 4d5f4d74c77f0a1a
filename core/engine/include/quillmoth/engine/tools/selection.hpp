#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "quillmoth/engine/selection_state.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/tools/box_geometry.hpp"

namespace quillmoth::engine {

class SketchEngine;

// The closed outline of a drawing selection in document pixels: the lasso polygon mapped into
// the rotated box, or the box's four corners without a polygon of at least three points.
raster::Path selectionClipPath(const DrawingSelection& selection);
// Inside the rotated box and, with a polygon, inside it by the even-odd rule.
bool pointInSelection(const DrawingSelection& selection, double x, double y);

// Lifts the region of the active layer under the box (document pixels, either corner order) or
// under the lasso polygon into a floating marquee; the layer looks unchanged and nothing is
// recorded. Returns whether a marquee was made.
bool createMarquee(SketchEngine& engine, const tools::TransformBox& box,
                   const std::optional<std::vector<raster::Point>>& lassoPoints);
// Moves, sizes or turns the marquee and redraws its layer.
void updateMarquee(SketchEngine& engine, const tools::TransformBox& box);
// Draws the layer without the lifted pixels, then the lifted pixels in the box.
void applyMarquee(SketchEngine& engine);
void commitMarqueeTransform(SketchEngine& engine);
void commitMarquee(SketchEngine& engine);
void deleteMarquee(SketchEngine& engine);
// "horizontal" mirrors left-right, "vertical" top-bottom; anything else does nothing.
void mirrorMarquee(SketchEngine& engine, std::string_view axis);
void mirrorSelection(SketchEngine& engine, std::string_view axis);
void activateDrawingSelection(SketchEngine& engine);
void clearDrawingSelection(SketchEngine& engine);
void clearSelectionState(SketchEngine& engine);

}  // namespace quillmoth::engine
