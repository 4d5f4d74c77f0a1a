// Pointer releases (and cancels) that end the drags of the pen-path, select and shape tools.
#include <algorithm>
#include <cmath>
#include <utility>

#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/engine/tools/selection.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine {

namespace {

// A shape press released less than 5 from its start counts as a click and gets a default size,
// reaching 50 to each side of the press.
constexpr double kClickDistance = 5;
constexpr double kClickShapeHalf = 50;
constexpr double kMinMarqueeSide = 5;
constexpr std::size_t kMinLassoPoints = 3;

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

// A press that only just selected the layer ends here with nothing recorded, matching moveLayer,
// which does not move such a layer.
void endMoveDrag(SketchEngine& engine, const VectorMoveDrag& drag) {
    if (!drag.wasSelected) return;
    if (drag.dragging) {
        engine.commitVectorTransform();
    } else if (drag.isText) {
        // A click on text that was selected before the press opens its editor; the false differs
        // from the true textDown passes for a layer it has just made.
        engine.requestTextEdit({drag.layerId, false});
    }
}

void endShapeDrag(SketchEngine& engine, const ShapeCreationDrag& drag) {
    ShapeRecord shape;
    shape.type = engine.toolModes().shapeType;
    const raster::Point s = drag.start;
    if (pointerDistance(drag.end.x - s.x, drag.end.y - s.y) < kClickDistance) {
        // Click sizes, for a press at (100, 100): a line or arrow runs from (50, 100) to (150,
        // 100), while other types fill the box from (50, 50) to (150, 150).
        const bool flat = shape.type == "line" || shape.type == "arrow";
        shape.x1 = s.x - kClickShapeHalf;
        shape.x2 = s.x + kClickShapeHalf;
        shape.y1 = flat ? s.y : s.y - kClickShapeHalf;
        shape.y2 = flat ? s.y : s.y + kClickShapeHalf;
    } else {
        // The corners are kept in drag order, not sorted, so a line or arrow dragged leftwards
        // keeps its direction.
        shape.x1 = s.x;
        shape.y1 = s.y;
        shape.x2 = drag.end.x;
        shape.y2 = drag.end.y;
    }
    shape.color = toolRecordColor(engine);
    shape.lineWidth = engine.brushSize();
    shape.cornerRadius = engine.toolModes().cornerRadius;
    // Switches to the select tool only when the layer was made; otherwise the shape tool stays
    // active.
    if (engine.createShapeLayer(shape)) engine.setTool("select");
}

// Takes corners in either order and counts touching edges as overlap, so a box of zero size works
// as a point test.
bool overlaps(const tools::TransformBox& a, const tools::TransformBox& b) {
    return std::min(a.x1, a.x2) <= std::max(b.x1, b.x2) &&
           std::min(b.x1, b.x2) <= std::max(a.x1, a.x2) &&
           std::min(a.y1, a.y2) <= std::max(b.y1, b.y2) &&
           std::min(b.y1, b.y2) <= std::max(a.y1, a.y2);
}

// The selected text layer, else the active one when it is text, then the visible text layers
// from the top: the first whose bounds touch the box.
std::optional<std::string> pickText(SketchEngine& engine, const tools::TransformBox& box) {
    // Ids are listed in order of preference. An id may appear twice, which costs a second test but
    // does not change the result.
    std::vector<std::string> order;
    if (const LayerRecord* selected = engine.selectedTextLayer()) {
        order.push_back(selected->id);
    } else if (const LayerRecord* active = engine.activeLayer(); active && active->isText) {
        order.push_back(active->id);
    }
    const auto& layers = engine.layers();
    // Walks backwards because the last layer in the list is the topmost.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (it->isText && it->visible) order.push_back(it->id);
    }
    for (const std::string& id : order) {
        const auto bounds = textBounds(engine, id);
        if (bounds && overlaps(*bounds, box)) return id;
    }
    return std::nullopt;
}

// Bounding box of the points, with rotation 0. It reads points[0], so the list must not be empty;
// endMarqueeDrag has already turned away lassos of fewer than three points.
tools::TransformBox lassoBox(const std::vector<raster::Point>& points) {
    tools::TransformBox box{points[0].x, points[0].y, points[0].x, points[0].y, 0};
    for (const raster::Point p : points) {
        box.x1 = std::min(box.x1, p.x);
        box.y1 = std::min(box.y1, p.y);
        box.x2 = std::max(box.x2, p.x);
        box.y2 = std::max(box.y2, p.y);
    }
    return box;
}

void endMarqueeDrag(SketchEngine& engine, const MarqueeDrag& drag) {
    if (drag.lasso && drag.lassoPoints.size() < kMinLassoPoints) return;
    const tools::TransformBox box =
        drag.lasso ? lassoBox(drag.lassoPoints)
                   : tools::TransformBox{
                         std::min(drag.start.x, drag.end.x), std::min(drag.start.y, drag.end.y),
                         std::max(drag.start.x, drag.end.x), std::max(drag.start.y, drag.end.y), 0};
    // Text is tried before the size check, so a plain rectangular click, whose box has no area,
    // can still select the text under it.
    if (const auto text = pickText(engine, box)) {
        engine.selectText(*text);
        return;
    }
    // Both sides must reach 5: a 200 by 4 drag creates no marquee.
    if (box.x2 - box.x1 < kMinMarqueeSide || box.y2 - box.y1 < kMinMarqueeSide) return;
    if (drag.lasso) {
        (void)createMarquee(engine, box, drag.lassoPoints);
    } else {
        (void)createMarquee(engine, box, std::nullopt);
    }
}

}  // namespace

bool toolsUp(SketchEngine& engine, const PointerInput& /*event*/) {
    PointerToolState& state = EngineInternals::pointerTools(engine);
    if (state.penPath.on) {
        // The anchor joins the path only on release, once its handles have their final values.
        // With no anchor being placed the release is still taken, so it cannot end another
        // gesture.
        if (state.penPath.placing) {
            state.penPath.anchors.push_back(*state.penPath.placing);
            state.penPath.placing.reset();
            notifySelection(engine);
        }
        return true;
    }
    // The exchange empties the engine's slot before the drag is finished, so engine calls made
    // while finishing find no drag in progress, and a second release cannot finish it twice.
    if (auto drag = std::exchange(state.moveDrag, std::nullopt)) {
        endMoveDrag(engine, *drag);
        return true;
    }
    if (auto drag = std::exchange(state.shapeDrag, std::nullopt)) {
        endShapeDrag(engine, *drag);
        notifySelection(engine);
        return true;
    }
    if (auto drag = std::exchange(state.marqueeDrag, std::nullopt)) {
        // The notification follows even when no marquee was made, since the drag itself has gone.
        endMarqueeDrag(engine, *drag);
        notifySelection(engine);
        return true;
    }
    return false;
}

}  // namespace quillmoth::engine
