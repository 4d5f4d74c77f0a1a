#pragma once

#include <cmath>
#include <span>
#include <string>

#include "quillmoth/engine/strokes/pointer_input.hpp"

namespace quillmoth::engine {

class SketchEngine;

// ---- The pointer handlers of the tools (see pointer_tool_table.hpp), one file each ----
// Commits a selected shape and a floating marquee before any press.
void toolsBeforeDown(SketchEngine& engine);
// Hit-tests shape and text layers from the top, else begins a marquee drag.
bool selectDown(SketchEngine& engine, const PointerInput& event);
// A new text layer at the press; asks the page to open its editor.
bool textDown(SketchEngine& engine, const PointerInput& event);
// Begins dragging out a shape.
bool shapeDown(SketchEngine& engine, const PointerInput& event);
// In pen-path mode: closes the path or starts an anchor.
bool penPathDown(SketchEngine& engine, const PointerInput& event);
bool toolsMove(SketchEngine& engine, const PointerInput& event,
               std::span<const PointerSample> coalesced);
bool toolsUp(SketchEngine& engine, const PointerInput& event);

// ---- Pen-path mode ----
// Turning the mode off finishes a path in progress, open, keeping what was drawn.
void setPenPathMode(SketchEngine& engine, bool on);
// Adds the anchor being placed, then finishes the path open (Enter, Escape).
void finishPenPath(SketchEngine& engine);
// Drops the last anchor when it lies within 6 pixels of the one before (the second click of the
// double-click placed it), then finishes the path open.
void penPathDoubleClick(SketchEngine& engine);
// Makes the path layers (and their mirror copies) in one history step; fewer than two anchors make
// nothing. The path state is cleared either way.
void finishPenPathAs(SketchEngine& engine, bool closed);

// The length of a pointer offset, the same in both builds (std::hypot is rounded differently by
// the page's C library).
inline double pointerDistance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// The active tool colour as a record colour, "rgb(r,g,b)".
std::string toolRecordColor(const SketchEngine& engine);

}  // namespace quillmoth::engine
