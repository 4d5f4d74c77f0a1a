// A press with the select tool: a drawing selection swallows presses inside it; otherwise the
// topmost visible shape or text under the point is selected and may be dragged, and a press on
// nothing begins a marquee drag.
#include <algorithm>

#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/engine/tools/selection.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine {

namespace {

bool insideBox(const tools::TransformBox& box, double x, double y) {
    return x >= std::min(box.x1, box.x2) && x <= std::max(box.x1, box.x2) &&
           y >= std::min(box.y1, box.y2) && y <= std::max(box.y1, box.y2);
}

// The topmost visible shape whose hit area, or text whose bounds, hold the point.
const LayerRecord* hitVectorLayer(SketchEngine& engine, double x, double y) {
    const auto& layers = engine.layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (!it->visible) continue;
        if (it->isShape && it->shape && tools::hitShape({x, y}, shapeGeometry(*it->shape))) {
            return &*it;
        }
        if (it->isText && it->text) {
            const auto bounds = textBounds(engine, it->id);
            if (bounds && insideBox(*bounds, x, y)) return &*it;
        }
    }
    return nullptr;
}

void beginMoveDrag(SketchEngine& engine, const LayerRecord& layer, const PointerInput& event) {
    VectorMoveDrag drag;
    drag.layerId = layer.id;
    drag.isText = layer.isText;
    drag.press = {event.x, event.y};
    if (layer.isText) {
        drag.wasSelected = engine.selectedTextLayerId() == layer.id;
        drag.x1 = layer.text->x;
        drag.y1 = layer.text->y;
    } else {
        drag.wasSelected = engine.pointerTools().shapeSelectedAtPress == layer.id;
        drag.x1 = layer.shape->x1;
        drag.y1 = layer.shape->y1;
        drag.x2 = layer.shape->x2;
        drag.y2 = layer.shape->y2;
    }
    const std::string id = layer.id;
    const bool text = layer.isText;
    EngineInternals::pointerTools(engine).moveDrag = std::move(drag);
    if (text) {
        engine.selectText(id);
    } else {
        engine.selectShape(id);
    }
}

}  // namespace

bool selectDown(SketchEngine& engine, const PointerInput& event) {
    if (engine.drawingSelection()) {
        if (pointInSelection(*engine.drawingSelection(), event.x, event.y)) return true;
        clearDrawingSelection(engine);
    }
    if (const LayerRecord* hit = hitVectorLayer(engine, event.x, event.y)) {
        beginMoveDrag(engine, *hit, event);
        return true;
    }
    engine.commitShapeSelection();
    engine.commitTextSelection();
    MarqueeDrag drag;
    drag.start = drag.end = {event.x, event.y};
    drag.lasso = engine.toolModes().selectionMode == "lasso";
    if (drag.lasso) drag.lassoPoints.push_back(drag.start);
    EngineInternals::pointerTools(engine).marqueeDrag = std::move(drag);
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
    return true;
}

}  // namespace quillmoth::engine
