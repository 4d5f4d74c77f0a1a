// Pointer moves during the drags of the pen-path, select and shape tools.
#include <cmath>

#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

namespace {

// Distances the pointer must cover, in the units of the event's coordinates. The first two must be
// exceeded, while a lasso step of exactly 1 already counts.
constexpr double kHandleDragDistance = 3;
constexpr double kMoveDragDistance = 4;
constexpr double kLassoStep = 1;

void movePenPath(PenPathState& path, const PointerInput& event) {
    if (event.buttons != 0 && path.placing) {
        tools::PixelAnchor& a = *path.placing;
        const double dx = event.x - a.x;
        const double dy = event.y - a.y;
        const bool drag = pointerDistance(dx, dy) > kHandleDragDistance;
        // The two handles mirror each other about the anchor: a pull of (6, 0) gives out (6, 0)
        // and in (-6, 0). A pull of 3 or less zeroes both, so returning to the anchor undoes the
        // handles.
        a.outX = drag ? dx : 0;
        a.outY = drag ? dy : 0;
        a.inX = drag ? -dx : 0;
        a.inY = drag ? -dy : 0;
        return;
    }
    path.hover = raster::Point{event.x, event.y};
}

void moveLayer(SketchEngine& engine, VectorMoveDrag& drag, const PointerInput& event) {
    const double dx = event.x - drag.press.x;
    const double dy = event.y - drag.press.y;
    // Once set, dragging stays set, so moving back near the press point does not turn the drag
    // into a click.
    if (!drag.dragging && pointerDistance(dx, dy) > kMoveDragDistance) drag.dragging = true;
    if (!drag.dragging || !drag.wasSelected) return;
    // The first change takes the pending base; the release records the whole drag as one step.
    if (drag.isText) {
        // Adds the total offset to the position stored at the press, so repeated moves build up no
        // error: x1 100 and dx 7 give 107 however many events arrived.
        engine.updateText(drag.layerId, {{"x", drag.x1 + dx}, {"y", drag.y1 + dy}}, false);
    } else {
        engine.updateShape(drag.layerId,
                           {{"x1", drag.x1 + dx},
                            {"y1", drag.y1 + dy},
                            {"x2", drag.x2 + dx},
                            {"y2", drag.y2 + dy}},
                           false);
    }
}

void moveMarquee(MarqueeDrag& drag, const PointerInput& event) {
    drag.end = {event.x, event.y};
    if (!drag.lasso) return;
    // back() needs a non-empty list; selectDown puts the start point in when it begins a lasso.
    const raster::Point last = drag.lassoPoints.back();
    if (pointerDistance(event.x - last.x, event.y - last.y) >= kLassoStep) {
        drag.lassoPoints.push_back(drag.end);
    }
}

}  // namespace

bool toolsMove(SketchEngine& engine, const PointerInput& event,
               std::span<const PointerSample> /*coalesced*/) {
    PointerToolState& state = EngineInternals::pointerTools(engine);
    // While the pen path is on it takes each move, even a hover, so nothing reaches the other
    // drags or a stroke.
    if (state.penPath.on) {
        movePenPath(state.penPath, event);
        return true;
    }
    if (state.moveDrag) {
        moveLayer(engine, *state.moveDrag, event);
        return true;
    }
    if (state.shapeDrag) {
        state.shapeDrag->end = {event.x, event.y};
        return true;
    }
    if (state.marqueeDrag) {
        moveMarquee(*state.marqueeDrag, event);
        return true;
    }
    return false;
}

}  // namespace quillmoth::engine
