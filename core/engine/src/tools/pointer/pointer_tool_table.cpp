// The pointer tools by tool id.
#include "pointer_tool_table.hpp"

#include <array>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

namespace {

// Declines every press. It fills the press slot of kDragTools, whose handlers take over only once
// a drag has begun.
bool noDown(SketchEngine& /*engine*/, const PointerInput& /*event*/) {
    return false;
}

bool noMove(SketchEngine& /*engine*/, const PointerInput& /*event*/,
            std::span<const PointerSample> /*coalesced*/) {
    return false;
}

bool noUp(SketchEngine& /*engine*/, const PointerInput& /*event*/) {
    return false;
}

// Fills at the press point, in one go, so the table pairs it with handlers that decline moves and
// releases. Without an active layer it declines.
bool fillDown(SketchEngine& engine, const PointerInput& event) {
    const LayerRecord* layer = engine.activeLayer();
    if (layer == nullptr) return false;
    engine.performFill(layer->id, event.x, event.y, layer->isBackground);
    return true;
}

bool strokeDown(SketchEngine& engine, const PointerInput& event) {
    brush::StrokePoint point;
    point.x = event.x;
    point.y = event.y;
    point.pressure = strokePressure(event.pointerType, event.pressure, 0);
    point.time = event.time;
    engine.beginStroke(point, event.pointerType);
    // Reports whether a stroke is really under way, since beginStroke can leave the engine not
    // drawing.
    return engine.isDrawing();
}

bool strokeMove(SketchEngine& engine, const PointerInput& event,
                std::span<const PointerSample> coalesced) {
    // A hover (no button held) or a move without a running stroke adds no points.
    if (event.buttons == 0 || !engine.isDrawing()) return false;
    const std::vector<brush::StrokePoint> points =
        movePoints(event, coalesced, engine.lastPressure());
    engine.addStrokePoints(points);
    return true;
}

// Takes the release without checking isDrawing; the dispatcher asks it last, after the drags and
// liquify have declined.
bool strokeUp(SketchEngine& engine, const PointerInput& /*event*/) {
    engine.endStroke();
    return true;
}

constexpr PointerTool kDragTools{noDown, toolsMove, toolsUp};
constexpr PointerTool kStrokeTool{strokeDown, strokeMove, strokeUp};

struct ToolEntry {
    std::string_view id;
    PointerTool tool;
};

constexpr std::array kTools{
    ToolEntry{"select", {selectDown, toolsMove, toolsUp}},
    ToolEntry{"text", {textDown, toolsMove, toolsUp}},
    ToolEntry{"fill", {fillDown, noMove, noUp}},
    ToolEntry{"shape", {shapeDown, toolsMove, toolsUp}},
};

}  // namespace

// Scans by exact id, so "Fill" would not match "fill" and would get the stroke tool. The returned
// reference stays valid because the tables have static storage.
const PointerTool& pointerToolFor(std::string_view toolId) {
    for (const ToolEntry& entry : kTools) {
        if (entry.id == toolId) return entry.tool;
    }
    return kStrokeTool;
}

const PointerTool& dragTools() {
    return kDragTools;
}

const PointerTool& strokeTool() {
    return kStrokeTool;
}

}  // namespace quillmoth::engine
