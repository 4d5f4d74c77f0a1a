/*
 * Applies the engine's drawing selection to canvases and point tests; without a selection nothing
 * is limited, so the canvas stays unclipped and every point counts as inside.
 */
#include "quillmoth/engine/selection_clip.hpp"

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {

bool clipToSelection(const SketchEngine& engine, raster::Canvas& canvas) {
    if (!engine.drawingSelection()) return false;
    canvas.clip(selectionClipPath(*engine.drawingSelection()));
    return true;
}

bool pointInSelection(const SketchEngine& engine, double x, double y) {
    return !engine.drawingSelection() || pointInSelection(*engine.drawingSelection(), x, y);
}

}  // namespace quillmoth::engine
