// Other participants' undo and redo: their strokes from the kept diffs, the clear and its undo,
// and removed layers put back.
#include <algorithm>

#include "collab_applier.hpp"
#include "quillmoth/engine/collab/payload_fields.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/strokes/remote_strokes.hpp"

namespace quillmoth::engine {

// Tries the settling first, which hides or shows the stroke and redraws those around it in order.
// Only when no window there holds the stroke is its kept diff written onto the layer, and then
// only if the layer still has the size the diff was taken at.
void CollabApplier::stepStroke(const nlohmann::json& payload, DiffSide side) {
    const auto strokeId = collab::stringField(payload, "strokeId", collab::kMaxIdLength);
    if (!strokeId.value) return;
    const auto sender = collab::stringField(payload, "userId", collab::kMaxIdLength);
    if (e_.strokeSettling().show(sender.value.value_or(""), *strokeId.value,
                                 side == DiffSide::after)) {
        return;
    }
    const CompletedCollabStroke* done = e_.completedCollabStroke(*strokeId.value);
    if (done == nullptr) return;
    LayerRecord* layer = e_.mutableLayer(done->layerId);
    if (layer == nullptr || !isDrawable(*layer) || layer->canvas->width() != done->diff.width ||
        layer->canvas->height() != done->diff.height) {
        return;
    }
    // The window's starting tiles predate this change, so a later settle would paint them over it
    // unless the window is dropped first.
    e_.strokeSettling().fold(done->layerId);
    applyTileDiff(*layer->canvas, done->diff, side);
    e_.syncLayer(done->layerId);
}

void CollabApplier::clearCanvas() {
    e_.cancelStroke();
    // Captured before the reset, because the checkpoint is built from this earlier stack.
    const StackCapture capture = e_.captureStack();
    e_.resetToBlank();
    // There is one checkpoint: a second clear replaces it, and undoClear empties it, so only the
    // latest clear can be undone, and once.
    e_.remoteDocument_.remoteClearCheckpoint = e_.structureEntry(capture, true);
    e_.notify(EngineEvent::layersChanged);
    e_.requestRender();
    e_.notify(EngineEvent::dirty);
}

void CollabApplier::undoClear() {
    auto& checkpoint = e_.remoteDocument_.remoteClearCheckpoint;
    if (!checkpoint) return;
    const StructureChange entry = std::move(*checkpoint);
    checkpoint.reset();
    // A local stroke may continue only if the layer it draws on is also in the stack being
    // restored.
    const bool activeStays =
        std::any_of(entry.before.begin(), entry.before.end(),
                    [this](const LayerMeta& meta) { return meta.id == e_.activeLayerId_; });
    if (e_.isDrawing() && !activeStays) e_.cancelStroke();
    e_.restoreStack(entry, DiffSide::before);
    // The restored stack may lack layers made since the clear, so a selection pointing at one of
    // them is dropped.
    if (e_.selectedTextLayerId_ && e_.findLayer(*e_.selectedTextLayerId_) == nullptr) {
        e_.selectedTextLayerId_.reset();
    }
    if (e_.selectedShapeLayerId_ && e_.findLayer(*e_.selectedShapeLayerId_) == nullptr) {
        e_.selectedShapeLayerId_.reset();
    }
    e_.notify(EngineEvent::dirty);
}

void CollabApplier::undoDelete(const nlohmann::json& payload) {
    const auto id = collab::layerIdOf(payload);
    const auto index = collab::numberField(payload, "index");
    // Nothing happens if the layer is already back, so a repeated event does not insert it twice.
    if (!id || index.refused() || e_.findLayer(*id) != nullptr || !roomForLayer()) return;
    RemoteDeletedLayers& deleted = e_.remoteDocument_.remoteDeletedLayers;
    const RemoteDeletedLayer* kept = deleted.find(*id);
    if (kept == nullptr) return;
    LayerRecord layer = e_.makeLayerForOverwrite(*id, kept->meta.name);
    static_cast<LayerMeta&>(layer) = kept->meta;
    if (isVector(layer)) {
        e_.redrawVectorLayer(layer);
    } else {
        writeTileSet(*layer.canvas, kept->tiles);
    }
    // Read before forget, which destroys the entry kept points to. The sender's index wins over
    // the one remembered at the delete.
    const double at = index.value.value_or(kept->index);
    deleted.forget(*id);
    insertLayer(std::move(layer), at);
}

}  // namespace quillmoth::engine
