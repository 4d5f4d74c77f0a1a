// Undo and redo: pushing entries, restoring structure and pixel entries, and the live events
// they send.
#include <algorithm>
#include <set>

#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/live_stack_difference.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// The pointer goes into the given vector and is valid only while that vector is unchanged.
const LayerMeta* findMeta(const std::vector<LayerMeta>& metas, const std::string& id) {
    const auto it = std::find_if(metas.begin(), metas.end(),
                                 [&id](const LayerMeta& meta) { return meta.id == id; });
    return it == metas.end() ? nullptr : &*it;
}

// Records are compared by their JSON text, so a difference that is not serialized doesn't count. A
// missing record gives an empty string, which differs from any present one.
bool sameVectorRecord(const LayerMeta& a, const LayerMeta& b) {
    const auto text = [](const LayerMeta& m) {
        return m.text ? textRecordJson(*m.text).dump() : std::string();
    };
    const auto shape = [](const LayerMeta& m) {
        return m.shape ? shapeRecordJson(*m.shape).dump() : std::string();
    };
    return text(a) == text(b) && shape(a) == shape(b);
}

}  // namespace

// Tests the same cases as undo(): a floating marquee, then a drawing selection with no newer entry
// above it, then the history. Change both together, or the button state and the action will
// disagree.
bool SketchEngine::canUndo() const {
    return marquee_.has_value() ||
           (drawingSelection_.has_value() && history_.depth() <= drawingSelectionBaseDepth_) ||
           history_.canUndo();
}

bool SketchEngine::canRedo() const {
    return (parkedDrawingSelection_ && parkedDrawingSelection_->depth == history_.depth()) ||
           history_.canRedo();
}

// The depth stored here tells undo() whether entries were pushed after the selection. With a base
// of 3, a stroke that raises the depth to 4 is undone first, and the selection only once the depth
// is back at 3.
void SketchEngine::markDrawingSelectionActive(DrawingSelection selection) {
    drawingSelection_ = std::move(selection);
    drawingSelectionBaseDepth_ = history_.depth();
    parkedDrawingSelection_.reset();
}

void SketchEngine::forgetFloatingMarquee() {
    marquee_.reset();
}

// Settling strokes are folded in before the entry is stored or dropped. A remote change marks the
// document dirty but never becomes a local undo step.
void SketchEngine::pushHistory(HistoryEntry entry) {
    foldSettlingFor(*settling_, entry);
    if (applyingRemote_) {
        notify(EngineEvent::dirty);
        return;
    }
    // A new entry starts a new future, so a selection waiting for redo must not come back on top
    // of it.
    parkedDrawingSelection_.reset();
    history_.push(std::move(entry));
    notify(EngineEvent::historyChanged);
    notify(EngineEvent::dirty);
}

StackCapture SketchEngine::captureStack(const std::vector<std::string>& eagerIds) const {
    return captureLayers(layers_, eagerIds);
}

StructureChange SketchEngine::structureEntry(const StackCapture& capture, bool collabClear) const {
    return structureChangeFrom(capture, layers_, collabClear);
}

void SketchEngine::pushStack(const StackCapture& capture, bool collabClear) {
    pushHistory(HistoryEntry::structure(structureEntry(capture, collabClear)));
}

void SketchEngine::commitVectorTransform() {
    // The base is moved out and cleared before the push, so a second commit without a new base
    // adds no entry and only sends the notification.
    if (pendingVectorBase_) {
        const StackCapture base = std::move(*pendingVectorBase_);
        pendingVectorBase_.reset();
        pushStack(base);
    }
    notify(EngineEvent::layersChanged);
}

// Rebuilds the stack in the order of the chosen side. Layers missing from that side are released,
// missing ones are made again, and the others keep their canvas and texture. Ids must be unique
// within a side, because a kept record is moved out of layers_ and can't be found a second time.
void SketchEngine::restoreStack(const StructureChange& entry, DiffSide side) {
    const bool toBefore = side == DiffSide::before;
    const std::vector<LayerMeta>& target = toBefore ? entry.before : entry.after;
    const std::vector<LayerMeta>& other = toBefore ? entry.after : entry.before;
    const auto tilesFor = [&entry, toBefore](const std::string& id) -> const TileSet* {
        const auto it = entry.pixels.find(id);
        if (it == entry.pixels.end()) return nullptr;
        const auto& tiles = toBefore ? it->second.before : it->second.after;
        return tiles ? &*tiles : nullptr;
    };

    // Released records stay in layers_ until the swap below. No target id matches them, so the
    // lookups never return one.
    for (auto& layer : layers_) {
        if (findMeta(target, layer.id) == nullptr) releaseLayer(layer);
    }
    // Writes the side's pixels and draws a vector layer again; a layer restored from its tiles
    // alone takes the thumbnail those tiles made before.
    const auto restorePixels = [this](LayerRecord& layer, const TileSet* tiles, bool redraw) {
        // The stored thumbnail fits only when the tiles alone decide the pixels. With a redraw,
        // the canvas may differ from the tiles, so the thumbnail is made anew.
        if (tiles != nullptr && !redraw) {
            restoreLayerPixels(layer, *tiles);
            return;
        }
        if (tiles != nullptr) writeTileSet(*layer.canvas, *tiles);
        if (redraw) redrawVectorLayer(layer);
        uploadLayer(layer);
        refreshThumbnail(layer);
    };
    std::vector<LayerRecord> rebuilt;
    rebuilt.reserve(target.size());
    for (const LayerMeta& meta : target) {
        const int index = indexOf(meta.id);
        const TileSet* tiles = tilesFor(meta.id);
        if (index < 0) {
            // Every pixel is written by the tiles (cells they leave out are cleared) or by the
            // redraw of a vector layer.
            const bool overwritten = tiles != nullptr || isVector(meta);
            LayerRecord layer = overwritten ? makeLayerForOverwrite(meta.id, meta.name)
                                            : makeLayer(meta.id, meta.name);
            static_cast<LayerMeta&>(layer) = meta;
            restorePixels(layer, tiles, isVector(layer));
            rebuilt.push_back(std::move(layer));
            continue;
        }
        // The record keeps its handle and canvas, and only its metadata is replaced. A rename or
        // opacity change therefore needs no upload, just a new revision.
        LayerRecord layer = std::move(layers_[static_cast<std::size_t>(index)]);
        const bool fieldsChanged = layer.meta() != meta;
        static_cast<LayerMeta&>(layer) = meta;
        const LayerMeta* counterpart = findMeta(other, meta.id);
        // A vector layer is redrawn only if its text or shape differs between the two sides, or if
        // the other side lacks it. Merely moving it in the stack costs no drawing.
        const bool redraw =
            isVector(layer) && (counterpart == nullptr || !sameVectorRecord(*counterpart, meta));
        if (tiles != nullptr || redraw) {
            restorePixels(layer, tiles, redraw);
        } else if (fieldsChanged) {
            bumpRevision(layer);
        }
        rebuilt.push_back(std::move(layer));
    }
    layers_ = std::move(rebuilt);
    // The active layer may have gone with this step. The topmost one takes over, or the id becomes
    // empty when no layer is left.
    if (indexOf(activeLayerId_) < 0) {
        activeLayerId_ = layers_.empty() ? std::string() : layers_.back().id;
    }
    notify(EngineEvent::layersChanged);
    requestRender();
}

void SketchEngine::applyPixelEntry(const PixelChange& entry, DiffSide side) {
    // A collaborative stroke that is still settling is shown or hidden by the settling code, and
    // the stored diff is not applied. When show() returns false, the diff below does the work.
    if (entry.collabStrokeId && settling_->show(collabUserId_.value_or(""), *entry.collabStrokeId,
                                                side == DiffSide::after)) {
        if (LayerRecord* layer = mutableLayer(entry.layerId)) refreshThumbnail(*layer);
        notify(EngineEvent::layersChanged);
        return;
    }
    // Folding comes before the lookup and the diff, so that the diff meets the settled canvas.
    settling_->fold(entry.layerId);
    LayerRecord* layer = mutableLayer(entry.layerId);
    if (layer == nullptr) return;
    applyTileDiff(*layer->canvas, entry.diff, side);
    uploadLayer(*layer);
    refreshThumbnail(*layer);
    notify(EngineEvent::layersChanged);
    requestRender();
}

// Compares the old metadata with layers_ as it stands now, so it must be called after the stack
// has been restored.
void SketchEngine::sendStackDifference(const std::vector<LayerMeta>& oldMetas,
                                       const std::set<std::string>& changedIds) {
    if (!collabActive() || applyingRemote_) return;
    for (auto& [event, payload] : stackDifferenceEvents(oldMetas, layers_, changedIds)) {
        broadcast(event, std::move(payload));
    }
}

// A stroke with a collaborative id is sent as that id alone. Other pixel changes send the layer's
// whole picture, so the entry must already be applied, or the old pixels would go out.
void SketchEngine::sendPixelUndoEvent(const HistoryEntry& entry, bool undoing) {
    if (!collabActive() || applyingRemote_) return;
    const PixelChange& change = *entry.pixelChange();
    if (entry.kind == HistoryKind::stroke && change.collabStrokeId) {
        broadcast(undoing ? "stroke:undo" : "stroke:redo", {{"strokeId", *change.collabStrokeId}});
        return;
    }
    if (findLayer(change.layerId) == nullptr) return;
    broadcast(undoing ? "layer:undo" : "layer:redo",
              {{"layerId", change.layerId}, {"pixelsDataUrl", layerPixelsDataUrl(change.layerId)}});
}

void SketchEngine::stepStructure(const HistoryEntry& entry, DiffSide side) {
    const StructureChange& change = *entry.structureChange();
    std::vector<LayerMeta> oldMetas;
    oldMetas.reserve(layers_.size());
    // The metadata is copied before the restore, which replaces layers_; the difference for other
    // clients can't be worked out afterwards.
    for (const auto& layer : layers_) oldMetas.push_back(layer.meta());
    for (const auto& [id, pair] : change.pixels) settling_->fold(id);
    restoreStack(change, side);
    // A clear has its own event, which stands for the whole step, so no per-layer differences
    // follow it.
    if (change.collabClear) {
        broadcast(side == DiffSide::before ? "canvas:undo-clear" : "canvas:clear",
                  nlohmann::json::object());
        return;
    }
    std::set<std::string> changed;
    for (const auto& [id, pair] : change.pixels) {
        // Only layers present on both sides count as changed in their pixels. One that the step
        // adds or removes is left to the metadata comparison.
        if (findMeta(change.before, id) != nullptr && findMeta(change.after, id) != nullptr) {
            changed.insert(id);
        }
    }
    sendStackDifference(oldMetas, changed);
}

// Undoes one thing per call, in a fixed order: the marquee, then the drawing selection, then a
// history entry. A running stroke is cancelled first, so it can't go on over restored pixels.
void SketchEngine::undo() {
    cancelStroke();
    if (marquee_) {
        forgetFloatingMarquee();
        notify(EngineEvent::historyChanged);
        return;
    }
    if (drawingSelection_ && history_.depth() <= drawingSelectionBaseDepth_) {
        HistoryEntryPtr detached;
        // An entry lying exactly at the base depth leaves with the selection and is kept beside
        // it. It is detached without being applied backwards, so no layer changes in this step.
        if (history_.depth() == drawingSelectionBaseDepth_ && history_.depth() > 0) {
            detached = history_.detachLast();
        }
        // The depth is read after the detach, because redo() compares it with the history as it
        // stands from then on.
        parkedDrawingSelection_ =
            ParkedDrawingSelection{*drawingSelection_, history_.depth(), std::move(detached)};
        drawingSelection_.reset();
        notify(EngineEvent::selectionChanged);
        notify(EngineEvent::historyChanged);
        return;
    }
    const HistoryEntryPtr entry = history_.undo();
    if (!entry) return;
    if (const PixelChange* change = entry->pixelChange()) {
        // The change is applied before the event is sent, since the event may carry the resulting
        // pixels. redo() keeps the same order.
        applyPixelEntry(*change, DiffSide::before);
        sendPixelUndoEvent(*entry, true);
    } else {
        stepStructure(*entry, DiffSide::before);
    }
    notify(EngineEvent::historyChanged);
}

// A parked selection comes back before any history entry, but only at the depth where undo() left
// it. At another depth the history steps first.
void SketchEngine::redo() {
    cancelStroke();
    if (parkedDrawingSelection_ && parkedDrawingSelection_->depth == history_.depth()) {
        ParkedDrawingSelection parked = std::move(*parkedDrawingSelection_);
        parkedDrawingSelection_.reset();
        // The entry must be back before the selection is marked active, or the stored base depth
        // would miss it and the next undo() would not detach it again.
        if (parked.detached) history_.reattach(std::move(parked.detached));
        markDrawingSelectionActive(std::move(parked.selection));
        notify(EngineEvent::selectionChanged);
        notify(EngineEvent::historyChanged);
        return;
    }
    const HistoryEntryPtr entry = history_.redo();
    if (!entry) return;
    // A floating marquee belongs to the stack as it was, so it is dropped before the entry changes
    // the layers.
    forgetFloatingMarquee();
    if (const PixelChange* change = entry->pixelChange()) {
        applyPixelEntry(*change, DiffSide::after);
        sendPixelUndoEvent(*entry, false);
    } else {
        stepStructure(*entry, DiffSide::after);
    }
    notify(EngineEvent::historyChanged);
}

}  // namespace quillmoth::engine
