// The facade of the shape and text layer operations (tools/vector_layers.hpp) and the one stack
// service they need.
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine {

// Makes a fresh record, gives it the caller's properties, draws it and puts it at the end of the
// stack. The caller's meta.id is ignored; the new id is returned.
std::string SketchEngine::addVectorLayerOnTop(LayerMeta meta) {
    LayerRecord layer = makeLayerForOverwrite(newLayerId(), meta.name);
    // The new id goes into meta first, because the assignment below replaces every LayerMeta
    // field, the id included.
    meta.id = layer.id;
    // The cast limits the assignment to the LayerMeta part, so what else the record holds stays as
    // it was made.
    static_cast<LayerMeta&>(layer) = std::move(meta);
    redrawVectorLayer(layer);
    uploadLayer(layer);
    refreshThumbnail(layer);
    // Copied out before the move, which may leave layer.id empty.
    const std::string id = layer.id;
    layers_.push_back(std::move(layer));
    notify(EngineEvent::layersChanged);
    return id;
}

// The engine:: prefix is needed: inside the class the plain name finds this member first and hides
// the free function of the same name.
std::optional<std::string> SketchEngine::createShapeLayer(const ShapeRecord& shape) {
    return engine::createShapeLayer(*this, shape);
}
std::vector<std::string> SketchEngine::createShapeLayers(const std::vector<ShapeRecord>& shapes) {
    return engine::createShapeLayers(*this, shapes);
}
void SketchEngine::updateShape(std::string_view layerId, const nlohmann::json& partial,
                               bool recordNow) {
    engine::updateShape(*this, layerId, partial, recordNow);
}
void SketchEngine::selectShape(std::optional<std::string_view> layerId) {
    engine::selectShape(*this, layerId);
}
std::optional<tools::TransformBox> SketchEngine::shapeBounds(std::string_view layerId) const {
    return engine::shapeBounds(*this, layerId);
}
void SketchEngine::commitShapeSelection() {
    engine::commitShapeSelection(*this);
}
// The free function has another name here, so it needs no prefix.
std::optional<std::string> SketchEngine::hitShape(double x, double y) const {
    return hitShapeLayer(*this, x, y);
}
std::string SketchEngine::createTextLayer(double x, double y, bool bold, bool italic) {
    return engine::createTextLayer(*this, x, y, bold, italic);
}
void SketchEngine::updateText(std::string_view layerId, const nlohmann::json& partial,
                              bool recordNow) {
    engine::updateText(*this, layerId, partial, recordNow);
}
void SketchEngine::commitTextEdit(std::string_view layerId, std::string_view content) {
    engine::commitTextEdit(*this, layerId, content);
}
void SketchEngine::cancelTextEdit(std::string_view layerId, std::string_view previousContent) {
    engine::cancelTextEdit(*this, layerId, previousContent);
}
void SketchEngine::selectText(std::optional<std::string_view> layerId) {
    engine::selectText(*this, layerId);
}
// Not const, unlike shapeBounds, so it can't be called through a const engine.
std::optional<tools::TransformBox> SketchEngine::textBounds(std::string_view layerId) {
    return engine::textBounds(*this, layerId);
}
void SketchEngine::commitTextSelection() {
    engine::commitTextSelection(*this);
}
void SketchEngine::rerasterizeCustomFontText() {
    engine::rerasterizeCustomFontText(*this);
}

}  // namespace quillmoth::engine
