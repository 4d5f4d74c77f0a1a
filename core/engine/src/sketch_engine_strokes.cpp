// The stroke family as the engine shows it; the work is done by the StrokeController.
#include "quillmoth/brush/brush_images.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/strokes/stroke_controller.hpp"

namespace quillmoth::engine {

// Passes stroke, stabiliser and mirror calls to the controller in strokes_, and keeps the current
// brush with its stamp and grain images in the engine. isDrawing and cancelStroke accept a missing
// controller; the other forwarding methods need one. setBrush loads the stamp directly, while the
// grain goes through decodeImage and may arrive later, so a request number decides which answer
// still counts.
bool SketchEngine::isDrawing() const {
    return strokes_ && strokes_->drawing();
}

void SketchEngine::beginStroke(const brush::StrokePoint& point, std::string_view pointerType) {
    strokes_->begin(point, pointerType);
}

void SketchEngine::addStrokePoints(std::span<const brush::StrokePoint> points) {
    strokes_->addPoints(points);
}

void SketchEngine::endStroke() {
    strokes_->end();
}

void SketchEngine::cancelStroke() {
    if (strokes_) strokes_->cancel();
}

double SketchEngine::lastPressure() const {
    return strokes_->lastPressure();
}

void SketchEngine::setStabilizeAmount(double amount) {
    strokes_->stabilizer().setAmount(amount);
}

double SketchEngine::stabilizeAmount() const {
    return strokes_->stabilizer().amount();
}

void SketchEngine::setMirror(std::string_view mode, double x, double y) {
    MirrorState& mirror = strokes_->mirror();
    mirror.mode = std::string(mode);
    // An infinite or NaN axis becomes 0, so the mirrored points are not computed from it.
    mirror.x = std::isfinite(x) ? x : 0;
    mirror.y = std::isfinite(y) ? y : 0;
    notify(EngineEvent::toolStateChanged);
}

const MirrorState& SketchEngine::mirror() const {
    return strokes_->mirror();
}

std::vector<std::vector<brush::StrokePoint>> SketchEngine::mirroredPointSets(
    std::span<const brush::StrokePoint> points) const {
    return engine::mirroredPointSets(strokes_->mirror(), points);
}

void SketchEngine::setBrush(const brush::OrderedJson& definition,
                            std::optional<std::string_view> stampImageDataUrl,
                            std::optional<std::string_view> grainImageDataUrl) {
    // The definition and stamp are built in locals first; if loading throws, the current brush
    // remains whole.
    brush::BrushDefinition normalized = brush::normalizeBrushDefinition(definition);
    std::shared_ptr<const raster::Surface> stamp;
    if (stampImageDataUrl && !stampImageDataUrl->empty()) {
        raster::Surface image = brush::loadImage(*stampImageDataUrl);
        // The quarter turn is applied to the stored stamp once, not at each use.
        if (normalized.rotateStamp90) image = brush::rotateQuarterTurn(image);
        stamp = std::make_shared<const raster::Surface>(std::move(image));
    }
    brushDefinition_ = std::move(normalized);
    brushStamp_ = std::move(stamp);
    setBrushGrain(grainImageDataUrl);
}

void SketchEngine::clearBrush() {
    brushDefinition_.reset();
    brushStamp_.reset();
    setBrushGrain(std::nullopt);
    // Clearing also drops the brush id, which setBrush leaves alone.
    setBrushId(std::nullopt);
}

void SketchEngine::setBrushGrain(std::optional<std::string_view> grainImageDataUrl) {
    // Counted up even when no grain is given, which disowns a decode still under way: if request 4
    // is pending and the grain is cleared, the number becomes 5 and the answer to 4 is dropped.
    const std::uint64_t request = ++brushGrainRequest_;
    // Reset at once so the old grain is not used with the new brush while decoding runs. If
    // decoding fails, the grain stays empty.
    brushGrain_.reset();
    if (!grainImageDataUrl || grainImageDataUrl->empty()) return;
    decodeImage(std::string(*grainImageDataUrl), false,
                [this, request](std::shared_ptr<const raster::Surface> image) {
                    if (request == brushGrainRequest_) brushGrain_ = std::move(image);
                });
}

void SketchEngine::discardRedo() {
    history_.clearFuture();
    parkedDrawingSelection_.reset();
    notify(EngineEvent::historyChanged);
}

bool SketchEngine::hasReferenceLayer() const {
    return std::any_of(layers_.begin(), layers_.end(),
                       [](const LayerRecord& layer) { return layer.isReference; });
}

}  // namespace quillmoth::engine
