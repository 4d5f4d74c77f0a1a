// Pointer events to engine operations: which tool takes a press, a move and a release. What
// exists only on screen (panning, the text editor overlay) is decided by the page before it
// calls in.
#include "quillmoth/engine/liquify_pointer.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/strokes/stroke_controller.hpp"

namespace quillmoth::engine {

namespace {

constexpr int kPrimaryButton = 0;

bool take(const PointerHooks::Down& hook, const PointerInput& event) {
    return hook && hook(event);
}

}  // namespace

void SketchEngine::pointerDown(const PointerInput& event) {
    if (event.button != kPrimaryButton) return;
    if (pointerHooks.beforeDown) pointerHooks.beforeDown();
    if (take(pointerHooks.penPathDown, event) || liquifyPointer_->down(event)) return;
    const LayerRecord* layer = activeLayer();
    if (layer != nullptr && isVector(*layer) && tool_ != "select") return;
    if (tool_ == "select") {
        take(pointerHooks.selectDown, event);
    } else if (tool_ == "text") {
        take(pointerHooks.textDown, event);
    } else if (tool_ == "fill") {
        if (!take(pointerHooks.fillDown, event) && layer != nullptr) {
            performFill(layer->id, event.x, event.y, layer->isBackground);
        }
    } else if (tool_ == "shape") {
        take(pointerHooks.shapeDown, event);
    } else {
        brush::StrokePoint point;
        point.x = event.x;
        point.y = event.y;
        point.pressure = strokePressure(event.pointerType, event.pressure, 0);
        point.time = event.time;
        beginStroke(point, event.pointerType);
    }
}

void SketchEngine::pointerMove(const PointerInput& event,
                               std::span<const PointerSample> coalesced) {
    if (pointerHooks.move && pointerHooks.move(event, coalesced)) return;
    if (liquifyPointer_->move(event)) return;
    if (event.buttons == 0 || !isDrawing()) return;
    const std::vector<brush::StrokePoint> points = movePoints(event, coalesced, lastPressure());
    addStrokePoints(points);
}

void SketchEngine::pointerUp(const PointerInput& event) {
    if (take(pointerHooks.up, event)) return;
    if (liquifyPointer_->up(event)) return;
    endStroke();
}

// A cancelled pointer keeps its stroke, as a release does.
void SketchEngine::pointerCancel(const PointerInput& event) {
    pointerUp(event);
}

}  // namespace quillmoth::engine
