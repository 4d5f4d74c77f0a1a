// The engine's entry points for other participants' text, shape, layer and history events.
#include "collab_applier.hpp"
#include "quillmoth/engine/collab/payload_fields.hpp"

namespace quillmoth::engine {

namespace {

// Whether an event is to be applied at all: a live engine, an object, not our own.
bool acceptable(const SketchEngine& engine, const nlohmann::json& payload) {
    return !engine.destroyed() && payload.is_object() &&
           !collab::sentBy(payload, engine.collabUserId());
}

}  // namespace

// The flag given to upsertVector picks the kind of record: true reads a text record from the
// payload itself, false reads a shape record from its "shape" member. A name that matches neither
// branch changes nothing.
void SketchEngine::applyCollabText(std::string_view event, const nlohmann::json& payload) {
    if (!acceptable(*this, payload)) return;
    // Constructed before the applier does any work and destroyed on return, so the whole change
    // runs inside its scope.
    const ApplyingRemote applying(*this);
    CollabApplier applier(*this);
    if (event == "text:upsert") {
        applier.upsertVector(payload, true);
    } else if (event == "text:delete") {
        applier.deleteLayer(payload);
    }
}

void SketchEngine::applyCollabShape(std::string_view event, const nlohmann::json& payload) {
    if (!acceptable(*this, payload)) return;
    const ApplyingRemote applying(*this);
    CollabApplier applier(*this);
    if (event == "shape:upsert") {
        applier.upsertVector(payload, false);
    } else if (event == "shape:delete") {
        applier.deleteLayer(payload);
    }
}

// Applier methods that start a picture decode return true and take over the call to done. In every
// other case, an ignored or unknown event included, it is called here. An empty done is allowed.
void SketchEngine::applyCollabLayer(std::string_view event, const nlohmann::json& payload,
                                    ChangeCallback done) {
    bool decoding = false;
    if (acceptable(*this, payload)) {
        const ApplyingRemote applying(*this);
        CollabApplier applier(*this);
        if (event == "layer:add") {
            applier.addLayer(payload);
        } else if (event == "layer:delete") {
            applier.deleteLayer(payload);
        } else if (event == "layer:update") {
            applier.updateLayer(payload);
        } else if (event == "layer:reorder") {
            applier.reorderLayers(payload);
        } else if (event == "layer:pixels") {
            decoding = applier.replacePixels(payload, done);
        } else if (event == "layer:restore") {
            decoding = applier.restoreLayer(payload, done);
        }
    }
    // A layer:pixels event for an unknown layer, for instance, starts no decode, so done runs
    // before this method returns. With a decode under way, calling it here as well would report
    // the change twice.
    if (!decoding && done) done();
}

void SketchEngine::applyCollabHistory(std::string_view event, const nlohmann::json& payload,
                                      ChangeCallback done) {
    bool decoding = false;
    if (acceptable(*this, payload)) {
        const ApplyingRemote applying(*this);
        CollabApplier applier(*this);
        if (event == "stroke:undo" || event == "stroke:redo") {
            applier.stepStroke(payload,
                               event == "stroke:undo" ? DiffSide::before : DiffSide::after);
        } else if (event == "layer:undo" || event == "layer:redo") {
            // Undo and redo of a layer's pixels both arrive as a finished picture, so they take
            // the same path as layer:pixels.
            decoding = applier.replacePixels(payload, done);
        } else if (event == "canvas:clear") {
            applier.clearCanvas();
        } else if (event == "canvas:undo-clear") {
            applier.undoClear();
        } else if (event == "layer:delete:undo") {
            applier.undoDelete(payload);
        } else if (event == "layer:delete:redo") {
            // A redone delete goes through the ordinary delete, which keeps the layer again for a
            // further undo.
            applier.deleteLayer(payload);
        }
    }
    if (!decoding && done) done();
}

}  // namespace quillmoth::engine
