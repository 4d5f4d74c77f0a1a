// Shape layers: creation, edits with their history steps, selection and hit tests.
#include <algorithm>

#include "../engine_internals.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/live_stack_difference.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"
#include "record_edit.hpp"

namespace quillmoth::engine {

namespace {

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

// A non-null result has the shape flag and a filled shape record, so callers may dereference
// layer->shape unchecked. An unknown id, a text layer and a shape layer without a record all give
// null.
LayerRecord* shapeLayer(SketchEngine& engine, std::string_view layerId) {
    LayerRecord* layer = EngineInternals::mutableLayer(engine, layerId);
    return layer != nullptr && layer->isShape && layer->shape ? layer : nullptr;
}

// Redraws, uploads and announces a changed vector layer.
void publishShape(SketchEngine& engine, LayerRecord& layer) {
    engine.redrawVectorLayer(layer);
    engine.syncLayer(layer.id);
    engine.broadcast("shape:upsert", shapeUpsertPayload(layer));
}

// Neither activates the layer nor touches history, because createShapeLayers does both once for
// its whole batch. A type for which shapeLayerName returns an empty name is refused before a layer
// exists.
std::optional<std::string> addShape(SketchEngine& engine, const ShapeRecord& shape) {
    const std::string_view name = tools::shapeLayerName(shape.type);
    if (name.empty()) return std::nullopt;
    LayerMeta meta;
    meta.name = std::string(name);
    meta.isShape = true;
    meta.shape = shape;
    const std::string id = engine.addVectorLayerOnTop(std::move(meta));
    engine.broadcast("shape:upsert", shapeUpsertPayload(*engine.findLayer(id)));
    return id;
}

}  // namespace

// Goes through the batch version with a list of one, so a single shape gets the same history step
// and activation. A refused type comes back as nullopt.
std::optional<std::string> createShapeLayer(SketchEngine& engine, const ShapeRecord& shape) {
    const std::vector<std::string> ids = createShapeLayers(engine, {shape});
    if (ids.empty()) return std::nullopt;
    return ids.front();
}

std::vector<std::string> createShapeLayers(SketchEngine& engine,
                                           const std::vector<ShapeRecord>& shapes) {
    std::vector<std::string> ids;
    if (shapes.empty()) return ids;
    // Must be taken before the first layer is added: the one pushStack below then covers the whole
    // batch, however many shapes it holds.
    const StackCapture capture = engine.captureStack();
    // Has to run before setActiveLayer moves the active layer onto a new shape;
    // commitShapeSelection later asks for the earlier layer back.
    engine.rememberPreShapeActiveLayer();
    for (const ShapeRecord& shape : shapes) {
        if (auto id = addShape(engine, shape)) ids.push_back(std::move(*id));
    }
    // With each type refused the stack is unchanged, so no history step is pushed and the active
    // layer stays.
    if (ids.empty()) return ids;
    engine.setActiveLayer(ids.back());
    engine.pushStack(capture);
    engine.requestRender();
    return ids;
}

void updateShape(SketchEngine& engine, std::string_view layerId, const nlohmann::json& partial,
                 bool recordNow) {
    LayerRecord* layer = shapeLayer(engine, layerId);
    if (layer == nullptr || !partial.is_object()) return;
    // Taken before the record is overwritten, since the step pushed at the end needs the old
    // state. An empty result means this call pushes no step.
    const std::optional<StackCapture> before = detail::beginRecordEdit(engine, recordNow);
    // The current record is written out as JSON, the partial's fields are merged over it and the
    // result is read back, so a partial may name just the fields it changes.
    layer->shape = shapeRecordFromJson(detail::mergeRecordFields(
        nlohmann::json::parse(shapeRecordJson(*layer->shape).dump()), partial));
    publishShape(engine, *layer);
    if (before) engine.pushStack(*before);
}

// A valid shape id is selected by making its layer active. No id, an unknown id or a layer of
// another kind clears the shape selection instead and leaves the active layer alone.
void selectShape(SketchEngine& engine, std::optional<std::string_view> layerId) {
    if (layerId && shapeLayer(engine, *layerId) != nullptr) {
        engine.setActiveLayer(*layerId);
        return;
    }
    EngineInternals::selectedShapeLayerId(engine).reset();
    notifySelection(engine);
}

// The box holds the record's own corners without the line width; code that needs the drawn edge,
// such as snapMove, adds half the line itself.
std::optional<tools::TransformBox> shapeBounds(const SketchEngine& engine,
                                               std::string_view layerId) {
    const LayerRecord* layer = engine.findLayer(layerId);
    if (layer == nullptr || !layer->isShape || !layer->shape) return std::nullopt;
    const ShapeRecord& s = *layer->shape;
    return tools::TransformBox{s.x1, s.y1, s.x2, s.y2, s.rotation};
}

// A pending transform is committed even when no shape is selected; the rest is skipped in that
// case, so no selection event goes out.
void commitShapeSelection(SketchEngine& engine) {
    engine.commitVectorTransform();
    if (!engine.selectedShapeLayerId()) return;
    EngineInternals::selectedShapeLayerId(engine).reset();
    engine.restoreActiveLayerAfterShape();
    notifySelection(engine);
}

std::optional<std::string> hitShapeLayer(const SketchEngine& engine, double x, double y) {
    const auto& layers = engine.layers();
    // Walks the list from its end, so where shapes overlap the one later in the stack is hit.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (!it->isShape || !it->shape) continue;
        if (tools::hitShape({x, y}, shapeGeometry(*it->shape))) return it->id;
    }
    return std::nullopt;
}

}  // namespace quillmoth::engine
