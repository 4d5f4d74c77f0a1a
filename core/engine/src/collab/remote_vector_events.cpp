// Other participants' text and shape layers: an upsert replaces the record of the layer with
// that id, or makes the layer at the top of the stack.
#include "collab_applier.hpp"
#include "quillmoth/engine/collab/payload_fields.hpp"
#include "quillmoth/engine/collab/vector_records.hpp"

namespace quillmoth::engine {

void CollabApplier::upsertVector(const nlohmann::json& payload, bool text) {
    const auto id = collab::layerIdOf(payload);
    const auto opacity = collab::numberField(payload, "opacity");
    const auto name = collab::stringField(payload, "layerName", collab::kMaxNameLength);
    if (!id || opacity.refused() || name.refused()) return;
    std::optional<TextRecord> textRecord;
    std::optional<ShapeRecord> shapeRecord;
    if (text) {
        textRecord = collab::textRecordOf(payload);
        if (!textRecord) return;
    } else {
        const auto shape = payload.find("shape");
        if (shape == payload.end()) return;
        shapeRecord = collab::shapeRecordOf(*shape);
        if (!shapeRecord) return;
    }

    if (LayerRecord* layer = e_.mutableLayer(*id)) {
        // Another kind of layer under the same id keeps its pixels.
        if (text ? !layer->isText : !layer->isShape) return;
        layer->text = std::move(textRecord);
        layer->shape = std::move(shapeRecord);
        if (opacity.value) layer->opacity = *opacity.value;
        if (name.value) layer->name = *name.value;
        e_.redrawVectorLayer(*layer);
        e_.bumpRevision(*layer);
        e_.syncLayer(*id);
        return;
    }
    if (!roomForLayer()) return;
    LayerRecord layer = e_.makeLayerForOverwrite(*id, name.value.value_or(text ? "Text" : "Shape"));
    layer.isText = text;
    layer.isShape = !text;
    layer.text = std::move(textRecord);
    layer.shape = std::move(shapeRecord);
    layer.opacity = opacity.value.value_or(100);
    e_.redrawVectorLayer(layer);
    insertLayer(std::move(layer), static_cast<double>(e_.layers_.size()));
}

}  // namespace quillmoth::engine
