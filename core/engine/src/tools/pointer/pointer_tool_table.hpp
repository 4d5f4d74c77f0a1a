#pragma once

#include <span>
#include <string_view>

#include "quillmoth/engine/strokes/pointer_input.hpp"

namespace quillmoth::engine {

class SketchEngine;

// One tool's handling of the pointer. Each handler says whether it took the event; what it does
// not take goes on down the dispatch.
struct PointerTool {
    bool (*down)(SketchEngine& engine, const PointerInput& event);
    bool (*move)(SketchEngine& engine, const PointerInput& event,
                 std::span<const PointerSample> coalesced);
    bool (*up)(SketchEngine& engine, const PointerInput& event);
};

// The tool a press goes to, by tool id. The drawing tools (and ids with no tool of their own)
// start a stroke, which refuses the tools that do not draw.
const PointerTool& pointerToolFor(std::string_view toolId);

// The gestures that outlive the press that began them, in the order moves and releases reach
// them (the first that takes one wins): the pen path and the drags of the select, text and shape
// tools, then (in the engine) a held liquify stroke, then a stroke.
const PointerTool& dragTools();
const PointerTool& strokeTool();

}  // namespace quillmoth::engine
