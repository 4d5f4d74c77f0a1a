// Other participants' layer events: add, delete, update, reorder, whole-layer pictures and
// restored layers, applied straight to the stack.
#include <algorithm>
#include <cmath>
#include <set>

#include "collab_applier.hpp"
#include "quillmoth/engine/collab/payload_fields.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/collab/vector_records.hpp"
#include "quillmoth/raster/composite.hpp"

namespace quillmoth::engine {

using collab::boolField;
using collab::layerIdOf;
using collab::numberField;
using collab::stringField;

// Takes the index as a double because it may come straight from a payload. It is rounded down and
// clamped before the cast, so an oversized value cannot overflow it: with 5 layers, 2.7 becomes 2,
// -1 becomes 0 and 9 becomes 5, the top.
void CollabApplier::insertLayer(LayerRecord layer, double index) {
    const double top = static_cast<double>(e_.layers_.size());
    const auto at = static_cast<std::ptrdiff_t>(std::clamp(std::floor(index), 0.0, top));
    // Done while the record is still a local; the insert below moves it away.
    e_.uploadLayer(layer);
    e_.refreshThumbnail(layer);
    e_.layers_.insert(e_.layers_.begin() + at, std::move(layer));
    e_.notify(EngineEvent::layersChanged);
    e_.requestRender();
}

void CollabApplier::addLayer(const nlohmann::json& payload) {
    const auto id = layerIdOf(payload);
    const auto name = stringField(payload, "name", collab::kMaxNameLength);
    const auto visible = boolField(payload, "visible");
    const auto opacity = numberField(payload, "opacity");
    const auto index = numberField(payload, "index");
    // One unusable field drops the whole event, while a missing one gets its default below: the
    // name "Layer", visible, opacity 100 and the top of the stack.
    if (!id || name.refused() || visible.refused() || opacity.refused() || index.refused()) return;
    if (e_.findLayer(*id) != nullptr || !roomForLayer()) return;
    LayerRecord layer = e_.makeLayer(*id, name.value.value_or("Layer"));
    layer.visible = visible.value.value_or(true);
    layer.opacity = opacity.value.value_or(100);
    insertLayer(std::move(layer), index.value.value_or(static_cast<double>(e_.layers_.size())));
}

// Keeps what undoDelete needs before taking the layer out, then repairs everything that may still
// point at it: the active layer, the selections and the paper. The last remaining layer is never
// deleted.
void CollabApplier::deleteLayer(const nlohmann::json& payload) {
    const auto id = layerIdOf(payload);
    if (!id) return;
    const int index = e_.indexOf(*id);
    if (index < 0 || e_.layers_.size() <= 1) return;
    // A local stroke must not go on drawing into a surface that leaves the stack.
    if (e_.isDrawing() && e_.activeLayerId_ == *id) e_.cancelStroke();
    auto position = e_.layers_.begin() + index;
    // This flag and the metadata below are read while the record is whole; further down it is
    // moved out.
    const bool wasReference = position->isReference;
    RemoteDeletedLayer kept{index, position->meta(), {}};
    // A vector layer is drawn again from its record; its pixels need not be kept.
    if (!isVector(*position)) kept.tiles = readLayerPixels(*position->canvas);
    e_.remoteDocument_.remoteDeletedLayers.remember(*id, std::move(kept));

    // Moved out before the erase so that its id stays readable for the checks that follow, when
    // position no longer refers to this layer.
    LayerRecord removed = std::move(*position);
    e_.releaseLayer(removed);
    e_.layers_.erase(position);
    // Runs after the erase, so a new active layer is looked for among the layers that remain.
    if (e_.activeLayerId_ == removed.id) e_.fixActiveAfterRemoval();
    if (e_.selectedTextLayerId_ == removed.id) e_.selectedTextLayerId_.reset();
    if (e_.selectedShapeLayerId_ == removed.id) e_.selectedShapeLayerId_.reset();
    if (wasReference) e_.restorePaper();
    e_.notify(EngineEvent::layersChanged);
    e_.notify(EngineEvent::selectionChanged);
    e_.requestRender();
}

// Changes only the fields that are present: a payload with just an id and opacity 40 leaves name
// and visibility alone. Nothing is written until all fields have been checked, so an unusable one
// cannot leave the layer half updated.
void CollabApplier::updateLayer(const nlohmann::json& payload) {
    const auto id = layerIdOf(payload);
    const auto name = stringField(payload, "name", collab::kMaxNameLength);
    const auto visible = boolField(payload, "visible");
    const auto opacity = numberField(payload, "opacity");
    if (!id || name.refused() || visible.refused() || opacity.refused()) return;
    LayerRecord* layer = e_.mutableLayer(*id);
    if (layer == nullptr) return;
    if (name.value) layer->name = *name.value;
    if (visible.value) layer->visible = *visible.value;
    if (opacity.value) layer->opacity = *opacity.value;
    e_.bumpRevision(*layer);
    e_.notify(EngineEvent::layersChanged);
    e_.requestRender();
}

void CollabApplier::reorderLayers(const nlohmann::json& payload) {
    const auto order = payload.find("order");
    // Equal length, known ids and no repeats together prove that the list names each layer exactly
    // once. The check finishes before anything is moved, so a refused order leaves the stack as it
    // was.
    if (order == payload.end() || !order->is_array() || order->size() != e_.layers_.size()) return;
    std::set<std::string> seen;
    for (const auto& id : *order) {
        // A repeated id would leave some layer out of the new stack.
        if (!id.is_string() || e_.findLayer(id.get_ref<const std::string&>()) == nullptr ||
            !seen.insert(id.get<std::string>()).second) {
            return;
        }
    }
    std::vector<LayerRecord> rebuilt;
    rebuilt.reserve(e_.layers_.size());
    // The first id goes to index 0, the bottom. With layers A, B, C and the order C, A, B, the
    // records at 2, 0 and 1 are moved in turn.
    for (const auto& id : *order) {
        const int from = e_.indexOf(id.get_ref<const std::string&>());
        rebuilt.push_back(std::move(e_.layers_[static_cast<std::size_t>(from)]));
    }
    e_.layers_ = std::move(rebuilt);
    e_.notify(EngineEvent::layersChanged);
    e_.requestRender();
}

// Returns true once a decode has been started, which then owns the call to done. Vector layers are
// refused because their pixels come from their record.
bool CollabApplier::replacePixels(const nlohmann::json& payload, const ChangeCallback& done) {
    const auto id = layerIdOf(payload);
    const auto picture = stringField(payload, "pixelsDataUrl", collab::kMaxPixelsDataUrlLength);
    if (!id || !picture.value) return false;
    const LayerRecord* layer = e_.findLayer(*id);
    if (layer == nullptr || isVector(*layer)) return false;
    // The layer keeps its old pixels until the picture has been decoded.
    decodePicture(*id, *picture.value, true, done);
    return true;
}

// Puts a layer back from the payload alone, without looking at the layers remembered here. Returns
// true only if a picture is still to be decoded; a vector layer is drawn from its record at once
// and any picture sent with it is ignored.
bool CollabApplier::restoreLayer(const nlohmann::json& payload, const ChangeCallback& done) {
    const auto id = layerIdOf(payload);
    const auto name = stringField(payload, "name", collab::kMaxNameLength);
    const auto background = boolField(payload, "isBackground");
    const auto visible = boolField(payload, "visible");
    const auto opacity = numberField(payload, "opacity");
    const auto text = boolField(payload, "isText");
    const auto shape = boolField(payload, "isShape");
    const auto index = numberField(payload, "index");
    const auto picture = stringField(payload, "pixelsDataUrl", collab::kMaxPixelsDataUrlLength);
    if (!id || name.refused() || background.refused() || visible.refused() || opacity.refused() ||
        text.refused() || shape.refused() || index.refused() || picture.refused()) {
        return false;
    }
    if (e_.findLayer(*id) != nullptr || !roomForLayer()) return false;
    LayerMeta meta;
    meta.id = *id;
    meta.name = name.value.value_or("Layer");
    meta.isBackground = background.value.value_or(false);
    meta.visible = visible.value.value_or(true);
    meta.opacity = opacity.value.value_or(100);
    // Text is tested first, so a payload with both flags set is read as text. A flag without a
    // usable record drops the event before a layer is made.
    if (text.value.value_or(false)) {
        const auto record = payload.find("text");
        if (record == payload.end()) return false;
        meta.text = collab::textRecordOf(*record);
        if (!meta.text) return false;
        meta.isText = true;
    } else if (shape.value.value_or(false)) {
        const auto record = payload.find("shape");
        if (record == payload.end()) return false;
        meta.shape = collab::shapeRecordOf(*record);
        if (!meta.shape) return false;
        meta.isShape = true;
    }
    LayerRecord layer =
        isVector(meta) ? e_.makeLayerForOverwrite(*id, meta.name) : e_.makeLayer(*id, meta.name);
    // Assigns only the metadata part, so the canvas just made stays in place. meta is moved from
    // here, which is why the lines below ask layer instead.
    static_cast<LayerMeta&>(layer) = std::move(meta);
    if (isVector(layer)) e_.redrawVectorLayer(layer);
    // Worked out now because the next line moves the layer away.
    const bool decodes = !isVector(layer) && picture.value.has_value();
    insertLayer(std::move(layer), index.value.value_or(static_cast<double>(e_.layers_.size())));
    // Started after the insert, because pictureDecoded looks the layer up by id and paints nothing
    // if it is not in the stack.
    if (decodes) decodePicture(*id, *picture.value, false, done);
    return decodes;
}

// Numbers each request and notes the newest per layer, so an older picture cannot overwrite a
// later one. If requests 4 and 5 are for the same layer and 5 finishes first, it removes the entry
// and 4 then finds none; if 4 finishes first, it does not match 5 and is skipped.
void CollabApplier::decodePicture(const std::string& layerId, const std::string& dataUrl,
                                  bool dirty, const ChangeCallback& done) {
    RemoteDocumentState& state = e_.remoteDocument_;
    const std::uint64_t request = ++state.decodeCount;
    state.newestDecode[layerId] = request;
    SketchEngine* engine = &e_;
    // The callback may run after this applier is gone, so it captures the engine, copies the id
    // and makes an applier of its own.
    e_.decodeImage(dataUrl, false,
                   [engine, layerId, request, dirty,
                    done](const std::shared_ptr<const raster::Surface>& image) {
                       CollabApplier(*engine).pictureDecoded(layerId, request, image.get(), dirty);
                       if (done) done();
                   });
}

// image is null when there is no picture to show, and the layer may have been deleted or become a
// vector layer meanwhile; in those cases no pixels change. The dirty notice is sent regardless
// when asked for.
void CollabApplier::pictureDecoded(const std::string& layerId, std::uint64_t request,
                                   const raster::Surface* image, bool dirty) {
    auto& newest = e_.remoteDocument_.newestDecode;
    const auto pending = newest.find(layerId);
    const bool current = pending != newest.end() && pending->second == request;
    if (current) newest.erase(pending);
    // Opened again here because the scope in the entry point may have ended before the decode did.
    const ApplyingRemote applying(e_);
    LayerRecord* layer = e_.mutableLayer(layerId);
    if (current && image != nullptr && layer != nullptr && !isVector(*layer)) {
        // The whole picture is replaced, so the window's tiles and strokes no longer describe this
        // layer and would be painted back by the next settle.
        e_.strokeSettling().fold(layerId);
        // Cleared first, so transparent parts of the picture, and any area it does not cover, do
        // not show the old pixels.
        layer->canvas->clear();
        raster::composite(*layer->canvas, *image, 0, 0);
        e_.syncLayer(layerId);
    }
    if (dirty) e_.notify(EngineEvent::dirty);
}

}  // namespace quillmoth::engine
