/*
 * Turns a run of pointer samples into pixels on one layer and, in a live session, into broadcast
 * events. begin() fixes the tool and layer and takes a snapshot, addPoints() passes samples
 * through the stabilizer into points_, and a scheduled frame paints and uploads what changed.
 * end() paints a last time and turns the snapshot into a history entry, while cancel() puts the
 * snapshot's pixels back. Painting relies on that snapshot having captured an area before ink
 * lands there. drawing_ guards the calls between begin() and the end of the stroke, and
 * resetStroke() clears what the stroke left behind.
 */
#include "quillmoth/engine/strokes/stroke_controller.hpp"

#include <algorithm>
#include <cmath>

#include "../engine_internals.hpp"
#include "quillmoth/brush/hex_color.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/selection_clip.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// Coordinates further out than this mean nothing on any document; clamping them keeps the
// geometry finite however hostile the input.
constexpr double kFarthestCoordinate = 1.0e6;

// Repairs a sample in place, and returns false only when its position is not finite, since no
// place can be made up for it. A pressure of 0 becomes 0.05, 1.7 becomes 1, and a non-finite one
// counts as full pressure. A non-finite time is dropped and the point kept.
bool sanitize(brush::StrokePoint& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    p.x = std::clamp(p.x, -kFarthestCoordinate, kFarthestCoordinate);
    p.y = std::clamp(p.y, -kFarthestCoordinate, kFarthestCoordinate);
    p.pressure = std::isfinite(p.pressure) ? std::clamp(p.pressure, 0.05, 1.0) : 1.0;
    if (p.time && !std::isfinite(*p.time)) p.time.reset();
    return true;
}

nlohmann::json pointJson(const brush::StrokePoint& p) {
    nlohmann::json j = {{"x", p.x}, {"y", p.y}, {"pressure", p.pressure}};
    // A point without a time gets no key at all, rather than a null.
    if (p.time) j["time"] = *p.time;
    return j;
}

nlohmann::json pointsJson(std::span<const brush::StrokePoint> points) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : points) out.push_back(pointJson(p));
    return out;
}

raster::Rgb8 engineColor(const SketchEngine& e) {
    // Clamping comes before the narrowing cast, which would wrap: 300 would turn into 44 instead
    // of 255.
    const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return {channel(e.colorRgb()[0]), channel(e.colorRgb()[1]), channel(e.colorRgb()[2])};
}

// Live events carry colours as three channel numbers.
nlohmann::json colorJson(raster::Rgb8 c) {
    return nlohmann::json::array({c.r, c.g, c.b});
}

bool isStrokeTool(std::string_view tool) {
    return tool == "pen" || tool == "pencil" || tool == "eraser" || tool == "brush";
}

DirtyRect asDirty(const brush::BrushBounds& b) {
    return {b.left, b.top, b.width, b.height};
}

}  // namespace

StrokeController::StrokeController(SketchEngine& engine) : engine_(engine), painter_(engine) {}

StrokeController::~StrokeController() {
    // A pending frame's callback holds a bare pointer to this controller, so it must not outlive
    // it.
    cancelFrame();
}

const std::vector<brush::StrokePoint>& StrokeController::points() const {
    return points_;
}

double StrokeController::lastPressure() const {
    return points_.empty() ? 0.0 : points_.back().pressure;
}

// Looks the layer up by id on each call instead of keeping a pointer, as the layer can go away
// while the stroke is under way. Callers must handle null.
LayerRecord* StrokeController::strokeLayer() const {
    return EngineInternals::mutableLayer(engine_, layerId_);
}

// begin() leans on these checks: it dereferences the active layer, and for the brush tool the
// brush definition, without testing them again.
bool StrokeController::canBegin() const {
    if (drawing_) return false;
    const LayerRecord* layer = engine_.activeLayer();
    if (layer == nullptr || !isDrawable(*layer)) return false;
    if (!isStrokeTool(engine_.tool())) return false;
    return engine_.tool() != "brush" || engine_.brushDefinition().has_value();
}

void StrokeController::begin(brush::StrokePoint first, std::string_view pointerType) {
    if (engine_.destroyed() || !sanitize(first) || !canBegin()) return;
    const LayerRecord& layer = *engine_.activeLayer();
    pointerType_ = std::string(pointerType);
    // Tool and layer id are copied, so a switch of tool or active layer in mid-stroke does not
    // redirect the points still to come.
    tool_ = engine_.tool();
    layerId_ = layer.id;
    drawing_ = true;
    stabilizer_.reset(first);
    // Must be taken before the first paint; undo, cancel and each full redraw go back to these
    // pixels.
    snapshot_ = std::make_unique<TileSnapshot>(layer.canvas, kTileSize);
    frameDirty_ = {};
    engine_.discardRedo();
    points_.clear();
    if (tool_ == "brush") {
        // The brush's colour, size, opacity and hardness are resolved once here and hold for the
        // whole stroke, unlike those of the pointer tools, which are read again at each paint.
        // Opacity is passed as a percentage, so 0.5 becomes 50.
        settings_ = brush::resolveStrokeSettings(
            *engine_.brushDefinition(), engineColor(engine_), engine_.opacity() * 100,
            engine_.brushSize(), engine_.hardness(), 150,
            pointerType_ == "pen" ? "pressure" : "non-pressure");
        const raster::Surface* grain = engine_.brushGrain().get();
        // Drawn once per stroke, from the upper half of a 64-bit number, and kept so that it can
        // also be sent to receivers.
        strokeSeed_ = static_cast<std::uint32_t>(engine_.random().next64() >> 32);
        brushState_ = brush::createBrushStrokeState(
            &*settings_, grain != nullptr ? std::optional(grain->bounds()) : std::nullopt,
            strokeSeed_);
        // Set before the point is appended, so that distance and progress along the stroke count
        // from here.
        first.arcLength = 0;
        first.strokeProgress = 0;
        brush::appendBrushPoint(points_, first, settings_->definition());
    } else {
        // Emptied for the other tools, so that no brush settings or state from an earlier stroke
        // linger.
        settings_.reset();
        brushState_.reset();
        points_.push_back(first);
    }
    requestFrame();
    if (engine_.collabActive()) {
        // Set before the payload is built, because enterSettling() reads both the id and the
        // snapshot. Having an id is also what makes later points, the end or a cancel go out, so a
        // stroke begun outside a session stays silent even if one starts meanwhile.
        strokeId_ = randomUuidV4(engine_.random());
        nlohmann::json payload = {{"strokeId", *strokeId_},
                                  {"layerId", layerId_},
                                  {"tool", tool_},
                                  {"color", colorJson(engineColor(engine_))},
                                  {"brushSize", engine_.brushSize()},
                                  {"opacity", engine_.opacity()},
                                  {"hardness", engine_.hardness()},
                                  {"pointerType", pointerType_},
                                  {"point", pointJson(first)},
                                  {"order", enterSettling()}};
        if (tool_ == "brush" && engine_.brushId()) {
            payload["brushId"] = *engine_.brushId();
            // Receivers that read them draw the same random stamp features as this stroke.
            payload["seed"] = strokeSeed_;
            if (brushState_->grainOffset) {
                payload["grainOffset"] = {{"x", brushState_->grainOffset->x},
                                          {"y", brushState_->grainOffset->y}};
            }
        }
        engine_.broadcast("stroke:begin", std::move(payload));
    }
}

void StrokeController::addPoints(std::span<const brush::StrokePoint> points) {
    if (!drawing_) return;
    std::vector<brush::StrokePoint> outputs;
    // Taken by value, since sanitize() changes the point and the caller's span is read-only. A bad
    // sample is skipped without ending the stroke.
    for (brush::StrokePoint p : points) {
        if (!sanitize(p)) continue;
        std::vector<brush::StrokePoint> out = stabilizer_.push(p);
        outputs.insert(outputs.end(), out.begin(), out.end());
    }
    // The whole batch goes on together, giving one broadcast and at most one new frame request
    // however many samples came in.
    appendOutputs(std::move(outputs));
}

// Takes points that have already been through the stabilizer. The same points are stored and
// broadcast, so receivers get the smoothed path and need not smooth it again.
void StrokeController::appendOutputs(std::vector<brush::StrokePoint> outputs) {
    if (outputs.empty()) return;
    for (const auto& p : outputs) {
        if (tool_ == "brush") {
            brush::appendBrushPoint(points_, p, settings_->definition());
        } else {
            points_.push_back(p);
        }
    }
    requestFrame();
    if (strokeId_) {
        engine_.broadcast("stroke:points",
                          {{"strokeId", *strokeId_}, {"points", pointsJson(outputs)}});
    }
}

void StrokeController::end() {
    if (!drawing_) return;
    // The stabilizer's remaining points must be added while the stroke is still open, so that they
    // are in the final render and are broadcast before the end event. The frame this may request
    // is cancelled below, as the final render does its work.
    appendOutputs(stabilizer_.finish());
    stabilizer_.clear();
    drawing_ = false;
    cancelFrame();
    LayerRecord* layer = strokeLayer();
    if (layer == nullptr) {
        resetStroke();
        return;
    }
    renderCurrent(true);
    // Runs after the final render and before the snapshot is finished and the stroke reset,
    // because it still needs the points, the brush state and the captured tiles.
    settleFinished(*layer, engineColor(engine_));
    brush::LayerCompositor* compositor = engine_.compositor();
    const auto bytes = layer->canvas->bytes();
    const auto handle = layer->handle;
    RenderRegion changed;
    // Each tile reported here is uploaded and added to the area to show, while the returned diff
    // becomes the undo step. With no tiles reported, changed stays empty and no render is
    // requested.
    TileDiff diff = snapshot_->finish([&](const TileGeometry& tile, std::span<const std::uint8_t>) {
        changed.add(tile.rect());
        if (compositor != nullptr && handle.texture != 0) {
            compositor->uploadSurfaceRect(handle, bytes, tile.x, tile.y, tile.width, tile.height);
        }
    });
    engine_.pushHistory(HistoryEntry::stroke({layerId_, std::move(diff), strokeId_}));
    engine_.refreshThumbnail(*layer);
    EngineInternals::notify(engine_, EngineEvent::layersChanged);
    // Copied because resetStroke() clears the member; the end event goes out once the controller
    // is idle again.
    const std::optional<std::string> strokeId = strokeId_;
    resetStroke();
    if (changed.rect()) engine_.requestRenderRect(*changed.rect());
    if (strokeId) engine_.broadcast("stroke:end", {{"strokeId", *strokeId}});
}

void StrokeController::cancel() {
    if (!drawing_) return;
    drawing_ = false;
    stabilizer_.clear();
    cancelFrame();
    if (LayerRecord* layer = strokeLayer(); layer != nullptr && snapshot_) {
        snapshot_->restore();
        // No rectangle is given, so the upload is not limited to the last frame's dirty area:
        // earlier frames may have shown ink anywhere along the stroke.
        uploadCapturedTiles(engine_, *layer, *snapshot_, std::nullopt);
    }
    const std::optional<std::string> strokeId = strokeId_;
    resetStroke();
    if (strokeId) engine_.broadcast("stroke:cancel", {{"strokeId", *strokeId}});
}

void StrokeController::resetStroke() {
    points_.clear();
    settings_.reset();
    brushState_.reset();
    snapshot_.reset();
    frameDirty_ = {};
    settlingTicket_.reset();
    strokeId_.reset();
    layerId_.clear();
    painter_.forget();
}

// ---- frames ----

void StrokeController::requestFrame() {
    // At most one frame is pending, so several batches of points arriving before it are painted
    // together.
    if (frame_) return;
    frame_ = engine_.scheduler().requestFrame([this] {
        // Cleared before painting, so that a request made from within the frame is not mistaken
        // for one already pending.
        frame_.reset();
        onFrame();
    });
}

void StrokeController::cancelFrame() {
    if (!frame_) return;
    engine_.scheduler().cancelFrame(*frame_);
    frame_.reset();
}

void StrokeController::onFrame() {
    if (!drawing_ || engine_.destroyed()) return;
    LayerRecord* layer = strokeLayer();
    if (layer == nullptr) return;
    renderCurrent(false);
    // Only the area painted since the last upload is sent, then the dirty area starts over empty.
    uploadCapturedTiles(engine_, *layer, *snapshot_, frameDirty_);
    frameDirty_ = {};
    noteCaptured();
}

// Only the custom brush treats the final pass differently; the pointer tools paint the same way in
// both cases.
void StrokeController::renderCurrent(bool final) {
    LayerRecord* layer = strokeLayer();
    if (layer == nullptr || !snapshot_) return;
    if (tool_ == "brush") {
        flushBrush(*layer, final);
    } else {
        renderPointerTool(*layer);
    }
}

// ---- pen, pencil and eraser ----

void StrokeController::renderPointerTool(LayerRecord& layer) {
    // Read afresh at each paint. If size, hardness, colour or opacity changed since the last one,
    // the painter redraws the whole stroke in the new style.
    const PointerToolStyle style{
        tool_, {engine_.brushSize(), engine_.hardness()}, engineColor(engine_), engine_.opacity()};
    auto copies = mirroredPointSets(mirror_, points_);
    // Without mirror copies the points are painted where they lie: a frame late in a long stroke
    // would otherwise copy the whole stroke's points.
    if (copies.empty()) {
        frameDirty_ =
            unite(frameDirty_, painter_.paint(layer, *snapshot_, {&points_, 1}, style, true));
        return;
    }
    std::vector<std::vector<brush::StrokePoint>> sets;
    sets.reserve(copies.size() + 1);
    sets.push_back(points_);
    for (auto& copy : copies) sets.push_back(std::move(copy));
    frameDirty_ = unite(frameDirty_, painter_.paint(layer, *snapshot_, sets, style, true));
}

// ---- custom brush ----

void StrokeController::flushBrush(LayerRecord& layer, bool final) {
    if (!settings_ || !brushState_ || points_.empty()) return;
    const auto copies = mirroredPointSets(mirror_, points_);
    // A full redraw is needed at the end, with mirror copies, or when the brush cannot be
    // continued piecewise. Otherwise only the newest part is added to what is already on the
    // layer.
    const bool full = final || !copies.empty() ||
                      (brush::brushNeedsFullRedraw(points_, *settings_) && points_.size() >= 2);
    DirtyRect bounds = asDirty(brush::brushStrokeBounds(points_, *settings_));
    for (const auto& copy : copies) {
        bounds = unite(bounds, asDirty(brush::brushStrokeBounds(copy, *settings_)));
    }
    if (bounds.empty()) return;
    // Original pixels must be captured before any ink touches them. The bounds cover the whole
    // stroke and its copies, whichever way it is then painted.
    snapshot_->ensure(bounds);
    if (full) {
        frameDirty_ = unite(frameDirty_, bounds);
    } else {
        // Starts one point before the last painted segment's end index, kept within the list: with
        // an index of 7 and 10 points, the dirty box covers points 6 to 9.
        const std::size_t from = static_cast<std::size_t>(
            std::clamp(brushState_->segmentEndIndex - 1, 0, int(points_.size()) - 1));
        frameDirty_ =
            unite(frameDirty_,
                  asDirty(brush::brushStrokeBounds(std::span(points_).subspan(from), *settings_)));
    }
    raster::Canvas canvas(*layer.canvas);
    clipToSelection(engine_, canvas);
    const brush::BrushImages images{engine_.brushStamp().get(), engine_.brushGrain().get()};
    if (full) {
        // Without this the whole stroke would be painted over its own earlier increments, and
        // translucent ink would grow darker with each redraw.
        snapshot_->restore();
        // Reusing the stroke's stored seeds keeps its random features the same from one redraw to
        // the next, and shared by the mirror copies.
        const brush::StrokeSeeds seeds{brushState_->grainOffset, brushState_->strokeColorSeed,
                                       brushState_->strokeSeed};
        renderer_.renderBrushStroke(&canvas, points_, *settings_, images, seeds);
        for (const auto& copy : copies) {
            renderer_.renderBrushStroke(&canvas, copy, *settings_, images, seeds);
        }
    } else if (points_.size() >= 2) {
        // The returned state replaces the old one, so the next increment carries on where this one
        // stopped.
        brushState_ =
            renderer_.renderBrushIncrement(&canvas, points_, *brushState_, *settings_, images);
    }
}

}  // namespace quillmoth::engine
