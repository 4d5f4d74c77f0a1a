// The pen-path mode: presses place Bézier anchors, a press near the first anchor closes the path,
// and finishing turns the anchors (and their mirror copies) into path layers in one step.
#include <cmath>

#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

namespace {

// Greatest distance from the first anchor, inclusive, at which a press closes the path.
constexpr double kCloseDistance = 12;
// Two last anchors closer than this count as the two presses of one double click.
constexpr double kDoubleClickDistance = 6;

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

// Colour and line width are those set when the path is finished, not when its anchors were placed.
// Without a shape from the anchors there is no record, and the callers leave it out.
std::optional<ShapeRecord> pathRecord(SketchEngine& engine,
                                      std::span<const tools::PixelAnchor> anchors, bool closed) {
    auto path = tools::shapeFromAnchors(anchors);
    if (!path) return std::nullopt;
    ShapeRecord shape;
    shape.type = "path";
    shape.x1 = path->x1;
    shape.y1 = path->y1;
    shape.x2 = path->x2;
    shape.y2 = path->y2;
    shape.color = toolRecordColor(engine);
    shape.lineWidth = engine.brushSize();
    shape.closed = closed;
    shape.anchors = std::move(path->anchors);
    return shape;
}

// Mirror drawing's modes other than the two axes turn copies about the centre, as strokes do.
std::string_view mirrorAnchorMode(const MirrorState& mirror) {
    if (!mirror.on()) return "none";
    if (mirror.mode == "x" || mirror.mode == "y") return mirror.mode;
    return "circle";
}

}  // namespace

// Returns false only when the mode is off; otherwise the press has been used, either to close the
// path or to start an anchor.
bool penPathDown(SketchEngine& engine, const PointerInput& event) {
    PenPathState& path = EngineInternals::pointerTools(engine).penPath;
    if (!path.on) return false;
    // With fewer than two anchors a press near the first one places another anchor instead of
    // closing.
    if (path.anchors.size() >= 2 &&
        pointerDistance(event.x - path.anchors.front().x, event.y - path.anchors.front().y) <=
            kCloseDistance) {
        finishPenPathAs(engine, true);
        return true;
    }
    // The anchor stays pending and is not yet part of the path; its four handle values start at
    // zero.
    path.placing = tools::PixelAnchor{event.x, event.y, 0, 0, 0, 0};
    notifySelection(engine);
    return true;
}

void finishPenPathAs(SketchEngine& engine, bool closed) {
    PenPathState& path = EngineInternals::pointerTools(engine).penPath;
    // The anchors are taken out and the state is reset before any layer is made, so the mode is
    // ready for a new path. A pending anchor is dropped here, which is why finishPenPath adds it
    // to the list first.
    const std::vector<tools::PixelAnchor> anchors = std::move(path.anchors);
    path.anchors.clear();
    path.placing.reset();
    path.hover.reset();
    std::vector<ShapeRecord> shapes;
    // Mirror copies are made only if the drawn path itself gives a shape.
    if (auto shape = pathRecord(engine, anchors, closed)) {
        shapes.push_back(std::move(*shape));
        const MirrorState& mirror = engine.mirror();
        for (const auto& copy :
             tools::mirrorAnchors(anchors, mirrorAnchorMode(mirror), mirror.x, mirror.y)) {
            if (auto mirrored = pathRecord(engine, copy, closed)) {
                shapes.push_back(std::move(*mirrored));
            }
        }
    }
    if (!shapes.empty()) {
        (void)engine.createShapeLayers(shapes);
        // The new layers are not left selected, so the next press starts without a shape to
        // settle.
        engine.commitShapeSelection();
    }
    notifySelection(engine);
}

void finishPenPath(SketchEngine& engine) {
    PenPathState& path = EngineInternals::pointerTools(engine).penPath;
    if (path.placing) {
        path.anchors.push_back(*path.placing);
        path.placing.reset();
    }
    finishPenPathAs(engine, false);
}

void penPathDoubleClick(SketchEngine& engine) {
    std::vector<tools::PixelAnchor>& anchors =
        EngineInternals::pointerTools(engine).penPath.anchors;
    // The second press of a double click adds an anchor almost on top of the previous one. Anchors
    // 3 apart lose the last one, while anchors exactly 6 apart are both kept.
    if (anchors.size() >= 2) {
        const tools::PixelAnchor& last = anchors[anchors.size() - 1];
        const tools::PixelAnchor& before = anchors[anchors.size() - 2];
        if (pointerDistance(last.x - before.x, last.y - before.y) < kDoubleClickDistance) {
            anchors.pop_back();
        }
    }
    finishPenPathAs(engine, false);
}

void setPenPathMode(SketchEngine& engine, bool on) {
    PenPathState& path = EngineInternals::pointerTools(engine).penPath;
    if (path.on == on) return;
    // Leaving the mode keeps the work: the path is finished as an open one, including a pending
    // anchor, before the flag changes.
    if (!on) finishPenPath(engine);
    path.on = on;
    notifySelection(engine);
}

}  // namespace quillmoth::engine
