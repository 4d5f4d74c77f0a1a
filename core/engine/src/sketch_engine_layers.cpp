// Layer-level operations: each keeps the stack, textures, thumbnails, history and live events in
// step.
#include <algorithm>
#include <cmath>

#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// Changes the layer stack and keeps the active layer and the text and shape selections pointing at
// layers that fit. Adding, removing, reordering and clearing first take a StackCapture, then edit,
// then hand the capture to pushStack and announce the result. Visibility, name and opacity edits
// change one record in place, bump its revision and raise dirty instead of pushing. The remember
// and restore methods share two optional ids, which let the engine return to a drawing layer once
// a text or shape layer is done with.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    const auto begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(kBlanks);
    return text.substr(begin, end - begin + 1);
}

}  // namespace

void SketchEngine::addLayer() {
    // Taken before the stack changes, so pushStack receives the stack without the new layer.
    const StackCapture capture = captureStack();
    LayerRecord layer = makeLayer(newLayerId(), "Layer " + std::to_string(layerCounter_));
    ++layerCounter_;
    uploadLayer(layer);
    refreshThumbnail(layer);
    // Copied now because the record is moved into layers_ on the next line and its id cannot be
    // relied on afterwards.
    const std::string id = layer.id;
    layers_.push_back(std::move(layer));
    activeLayerId_ = id;
    pushStack(capture);
    notify(EngineEvent::layersChanged);
    requestRender();
    const LayerRecord& added = layers_.back();
    broadcast("layer:add", {{"layerId", added.id},
                            {"name", added.name},
                            {"visible", added.visible},
                            {"opacity", added.opacity},
                            {"index", layers_.size() - 1}});
}

// Searches from the end of layers_, so the topmost drawable layer wins. With none drawable the
// last layer is taken, and an empty stack leaves an empty id.
void SketchEngine::fixActiveAfterRemoval() {
    const auto drawable = std::find_if(layers_.rbegin(), layers_.rend(),
                                       [](const LayerRecord& layer) { return isDrawable(layer); });
    if (drawable != layers_.rend()) {
        activeLayerId_ = drawable->id;
    } else if (!layers_.empty()) {
        activeLayerId_ = layers_.back().id;
    } else {
        activeLayerId_.clear();
    }
}

void SketchEngine::removeLayer(std::string_view layerId) {
    const int index = indexOf(layerId);
    if (index < 0) return;
    const auto position = static_cast<std::size_t>(index);
    // The background and the last remaining layer cannot be removed, so this method never empties
    // the stack.
    if (layers_[position].isBackground || layers_.size() <= 1) return;

    const bool wasReference = layers_[position].isReference;
    // Removing a reference can make restorePaper rewrite background pixels in place, so the
    // background ids are named to captureStack before that happens.
    std::vector<std::string> eager;
    if (wasReference) {
        for (const auto& layer : layers_) {
            if (layer.isBackground) eager.push_back(layer.id);
        }
    }
    const StackCapture capture = captureStack(eager);
    // Moved out before the erase because its id and kind flags are still needed for the selection
    // checks and the broadcast below.
    LayerRecord removed = std::move(layers_[position]);
    releaseLayer(removed);
    layers_.erase(layers_.begin() + index);

    // Must follow the erase, or the search could choose the layer that is going away.
    if (activeLayerId_ == removed.id) fixActiveAfterRemoval();
    if (selectedTextLayerId_ == removed.id) selectedTextLayerId_.reset();
    if (selectedShapeLayerId_ == removed.id) selectedShapeLayerId_.reset();
    // Also depends on the erase: restorePaper does nothing while it still finds a reference in
    // layers_.
    if (wasReference) restorePaper();

    pushStack(capture);
    notify(EngineEvent::layersChanged);
    requestRender();
    const char* event = removed.isText    ? "text:delete"
                        : removed.isShape ? "shape:delete"
                                          : "layer:delete";
    broadcast(event, {{"layerId", removed.id}});
}

void SketchEngine::toggleLayerVisibility(std::string_view layerId) {
    LayerRecord* layer = mutableLayer(layerId);
    if (layer == nullptr) return;
    layer->visible = !layer->visible;
    bumpRevision(*layer);
    notify(EngineEvent::layersChanged);
    requestRender();
    broadcast("layer:update", {{"layerId", layer->id}, {"visible", layer->visible}});
    notify(EngineEvent::dirty);
}

void SketchEngine::renameLayer(std::string_view layerId, std::string_view name) {
    LayerRecord* layer = mutableLayer(layerId);
    // Reference layers keep the name they were given on import, and an unknown id is ignored.
    if (layer == nullptr || layer->isReference) return;
    // "  Ink \n" becomes "Ink"; a name made only of blanks leaves the old one in place.
    const std::string_view clean = trimmed(name);
    if (clean.empty()) return;
    layer->name = std::string(clean);
    bumpRevision(*layer);
    notify(EngineEvent::layersChanged);
    broadcast("layer:update", {{"layerId", layer->id}, {"name", layer->name}});
    notify(EngineEvent::dirty);
}

void SketchEngine::reorderLayer(std::string_view movedLayerId, std::string_view targetLayerId) {
    const int from = indexOf(movedLayerId);
    const int to = indexOf(targetLayerId);
    if (from < 0 || to < 0 || from == to) return;
    const StackCapture capture = captureStack();
    LayerRecord moved = std::move(layers_[static_cast<std::size_t>(from)]);
    layers_.erase(layers_.begin() + from);
    // The target index was measured before the erase and is used unchanged. In [A, B, C], moving A
    // onto C gives [B, C, A], past the target; moving C onto A gives [C, A, B], before it. The
    // index is at most the shortened size, so the insert position is valid.
    layers_.insert(layers_.begin() + to, std::move(moved));
    bumpRevision(layers_[static_cast<std::size_t>(to)]);
    pushStack(capture);
    notify(EngineEvent::layersChanged);
    requestRender();
    nlohmann::json order = nlohmann::json::array();
    for (const auto& layer : layers_) order.push_back(layer.id);
    broadcast("layer:reorder", {{"order", std::move(order)}});
}

void SketchEngine::setLayerOpacity(std::string_view layerId, double value, bool gesture) {
    // std::clamp would let NaN through, so it is refused here.
    if (std::isnan(value)) return;
    if (findLayer(layerId) == nullptr) return;
    // Only the first change of a gesture stores a capture, before the value is touched. Later
    // changes find it set and leave it, so it keeps the stack as it was when the gesture began.
    if (gesture && !pendingVectorBase_) pendingVectorBase_ = captureStack();
    LayerRecord* layer = mutableLayer(layerId);
    // Rounds halves up to a whole number from 1 to 100: 49.5 gives 50, while 0.2 rounds to 0 and
    // is raised to 1.
    layer->opacity = std::clamp(std::floor(value + 0.5), 1.0, 100.0);
    bumpRevision(*layer);
    notify(EngineEvent::layersChanged);
    requestRender();
    broadcast("layer:update", {{"layerId", layer->id}, {"opacity", layer->opacity}});
    notify(EngineEvent::dirty);
}

void SketchEngine::setActiveLayer(std::string_view layerId) {
    const LayerRecord* target = findLayer(layerId);
    if (target == nullptr) return;
    // Compared, and the old layer remembered, before activeLayerId_ is overwritten, because
    // rememberPreLayer reads the layer that is still active.
    const bool changes = target->id != activeLayerId_;
    if (target->isText && changes) rememberPreTextActiveLayer();
    if (target->isShape && changes) rememberPreShapeActiveLayer();
    activeLayerId_ = target->id;
    if (target->isText) {
        selectedTextLayerId_ = target->id;
        selectedShapeLayerId_.reset();
    } else if (target->isShape) {
        selectedShapeLayerId_ = target->id;
        selectedTextLayerId_.reset();
    } else {
        // Choosing a layer that is neither text nor shape makes it the place to work, so there is
        // nothing left to return to.
        preTextActiveLayerId_.reset();
        preShapeActiveLayerId_.reset();
        // With another tool the text and shape selections are left as they were.
        if (tool_ == "select") {
            selectedTextLayerId_.reset();
            selectedShapeLayerId_.reset();
        }
    }
    notify(EngineEvent::layersChanged);
    notify(EngineEvent::selectionChanged);
}

void SketchEngine::rememberPreLayer(std::optional<std::string>& slot) {
    const LayerRecord* active = activeLayer();
    // A vector layer leaves the slot alone, so going from a drawing layer to one text layer and
    // then another still remembers the drawing layer.
    if (active != nullptr && !isVector(*active)) slot = active->id;
}

void SketchEngine::rememberPreTextActiveLayer() {
    rememberPreLayer(preTextActiveLayerId_);
}
void SketchEngine::rememberPreShapeActiveLayer() {
    rememberPreLayer(preShapeActiveLayerId_);
}
void SketchEngine::restoreActiveLayerAfterText() {
    restoreActiveLayerAfter(true);
}
void SketchEngine::restoreActiveLayerAfterShape() {
    restoreActiveLayerAfter(false);
}

void SketchEngine::restoreActiveLayerAfter(bool text) {
    std::optional<std::string>& remembered = text ? preTextActiveLayerId_ : preShapeActiveLayerId_;
    const LayerRecord* active = activeLayer();
    const bool activeIsKind = active != nullptr && (text ? active->isText : active->isShape);
    // The user has already moved to another kind of layer, so the active layer stays and only the
    // memory is dropped.
    if (!activeIsKind) {
        remembered.reset();
        return;
    }
    const LayerRecord* pick = nullptr;
    if (remembered) {
        const LayerRecord* candidate = findLayer(*remembered);
        // The remembered layer may have been removed since, so it is looked up again before it is
        // used.
        if (candidate != nullptr && !isVector(*candidate)) pick = candidate;
    }
    if (pick == nullptr) {
        // Second choice: the nearest non-vector layer beneath the active one. If the active layer
        // is at index 0 the loop does not run.
        for (int i = indexOf(active->id) - 1; i >= 0 && pick == nullptr; --i) {
            if (!isVector(layers_[static_cast<std::size_t>(i)])) {
                pick = &layers_[static_cast<std::size_t>(i)];
            }
        }
    }
    // Reached when everything beneath is vector, so the first match from the bottom lies above the
    // active layer. If there is none, the active layer stays.
    if (pick == nullptr) {
        const auto lowest = std::find_if(layers_.begin(), layers_.end(),
                                         [](const LayerRecord& layer) { return !isVector(layer); });
        if (lowest != layers_.end()) pick = &*lowest;
    }
    if (pick != nullptr && pick->id != activeLayerId_) {
        activeLayerId_ = pick->id;
        notify(EngineEvent::layersChanged);
    }
    remembered.reset();
}

void SketchEngine::clearAll() {
    // Comes first so that neither the capture nor the reset happens with a stroke still in
    // progress.
    cancelStroke();
    const StackCapture capture = captureStack();
    resetToBlank();
    pushStack(capture, true);
    notify(EngineEvent::layersChanged);
    requestRender();
    broadcast("canvas:clear", nlohmann::json::object());
}

}  // namespace quillmoth::engine
