// Pointer events to engine operations: which tool takes a press, a move and a release. What
// exists only on screen (panning, the text editor overlay) is decided by the page before it
// calls in.
#include "pointer_tool_table.hpp"
#include "quillmoth/engine/liquify_pointer.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

namespace {

constexpr int kPrimaryButton = 0;

}  // namespace

// The modes that override the tool (pen path, liquify) take a press first, then the tool chosen
// by its id; a vector layer takes presses of the select tool only.
void SketchEngine::pointerDown(const PointerInput& event) {
    if (event.button != kPrimaryButton) return;
    toolsBeforeDown(*this);
    if (penPathDown(*this, event) || liquifyPointer_->down(event)) return;
    const LayerRecord* layer = activeLayer();
    if (layer != nullptr && isVector(*layer) && tool_ != "select") return;
    pointerToolFor(tool_).down(*this, event);
}

void SketchEngine::pointerMove(const PointerInput& event,
                               std::span<const PointerSample> coalesced) {
    if (dragTools().move(*this, event, coalesced)) return;
    if (liquifyPointer_->move(event)) return;
    strokeTool().move(*this, event, coalesced);
}

void SketchEngine::pointerUp(const PointerInput& event) {
    if (dragTools().up(*this, event)) return;
    if (liquifyPointer_->up(event)) return;
    strokeTool().up(*this, event);
}

// A cancelled pointer keeps its stroke, as a release does.
void SketchEngine::pointerCancel(const PointerInput& event) {
    pointerUp(event);
}

}  // namespace quillmoth::engine
