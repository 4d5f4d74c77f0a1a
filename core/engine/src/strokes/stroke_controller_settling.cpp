// The local stroke's part in a live session's settling: it joins the window of its layer while
// under way and hands its recipe over when it ends, so it settles as every receiver settles it.
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/strokes/stroke_controller.hpp"

namespace quillmoth::engine {

std::uint64_t StrokeController::enterSettling() {
    StrokeSettling& settling = engine_.strokeSettling();
    settlingClock_ = settling.nextClock();
    settlingTicket_ =
        settling.enter(layerId_, {settlingClock_, engine_.collabUserId().value_or(""), *strokeId_},
                       *snapshot_, [this] { repaintWhole(); });
    return settlingClock_;
}

void StrokeController::noteCaptured() {
    if (settlingTicket_ && snapshot_) engine_.strokeSettling().noteCaptured(layerId_, *snapshot_);
}

void StrokeController::repaintWhole() {
    LayerRecord* layer = strokeLayer();
    if (layer == nullptr || !snapshot_) return;
    painter_.forget();
    renderCurrent(true);
    uploadCapturedTiles(engine_, *layer, *snapshot_, std::nullopt);
}

// Receivers know neither mirror copies nor this participant's drawing selection: such a stroke
// keeps the pixels drawn here, and the window of its layer stops reordering what it holds.
void StrokeController::settleFinished(LayerRecord& layer, raster::Rgb8 color) {
    if (!settlingTicket_ || !strokeId_) return;
    noteCaptured();
    StrokeSettling& settling = engine_.strokeSettling();
    if (!mirroredPointSets(mirror_, points_).empty() || engine_.drawingSelection()) {
        settlingTicket_.reset();
        settling.fold(layer.id);
        return;
    }
    StrokeRecipe recipe;
    recipe.layerId = layer.id;
    recipe.tool = tool_;
    recipe.sets = {points_};
    recipe.geometry = {engine_.brushSize(), engine_.hardness()};
    recipe.color = color;
    recipe.opacity = engine_.opacity();
    if (tool_ == "brush" && settings_ && brushState_) {
        recipe.settings = settings_;
        recipe.seeds = {brushState_->grainOffset, brushState_->strokeColorSeed,
                        brushState_->strokeSeed};
        recipe.stamp = engine_.brushStamp();
        recipe.grain = engine_.brushGrain();
    }
    settling.finish(std::move(settlingTicket_),
                    {settlingClock_, engine_.collabUserId().value_or(""), *strokeId_},
                    std::move(recipe));
}

}  // namespace quillmoth::engine
