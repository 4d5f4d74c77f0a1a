/*
 * Draws the strokes of other participants, which arrive as JSON events, on the engine's own layers
 * while they are still being made. SketchEngine::applyCollabStroke hands each event to apply:
 * begin checks the fields and snapshots the layer, each batch of points repaints the stroke, and
 * end or cancel closes it. Pointer tools paint through a small shared pool of kept inks, while a
 * brush stroke gathers on its own overlay. A stroke belongs to the canvas it began on, so painting
 * and closing first check that the layer still has that canvas.
 */
#include "quillmoth/engine/strokes/remote_strokes.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "../engine_internals.hpp"
#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/brush/hex_color.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/strokes/stroke_painter.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"

namespace quillmoth::engine {

namespace {

// Coordinates further out mean nothing on any document; sizes beyond any toolbar's would only
// make the geometry huge.
constexpr double kFarthestCoordinate = 1.0e6;
constexpr double kLargestSize = 1000;

// A missing key, a value of another type and a non-finite number all come back as nothing, so
// callers have one case to handle.
std::optional<double> finiteNumber(const nlohmann::json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A point without a readable x and y is refused. Pressure is optional: missing means 1, and a sent
// 0 becomes 0.05.
std::optional<brush::StrokePoint> pointFrom(const nlohmann::json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto x = finiteNumber(item, "x");
    const auto y = finiteNumber(item, "y");
    if (!x || !y) return std::nullopt;
    brush::StrokePoint p;
    p.x = std::clamp(*x, -kFarthestCoordinate, kFarthestCoordinate);
    p.y = std::clamp(*y, -kFarthestCoordinate, kFarthestCoordinate);
    p.pressure = std::clamp(finiteNumber(item, "pressure").value_or(1.0), 0.05, 1.0);
    if (const auto time = finiteNumber(item, "time")) p.time = *time;
    return p;
}

// Three channels 0..255 (rounded and clamped); a "#rrggbb" text is read too.
std::optional<raster::Rgb8> colorFrom(const nlohmann::json& payload) {
    const auto it = payload.find("color");
    if (it == payload.end()) return std::nullopt;
    if (it->is_string()) return brush::parse_hex_color(it->get<std::string>());
    if (!it->is_array() || it->size() != 3) return std::nullopt;
    std::uint8_t c[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& v = (*it)[i];
        if (!v.is_number() || !std::isfinite(v.get<double>())) return std::nullopt;
        // Rounds halves up before clamping: 127.5 gives 128, -3 gives 0 and 300 gives 255. The
        // clamp has to come before the cast, as converting a double outside the target's range is
        // undefined.
        c[i] = static_cast<std::uint8_t>(std::clamp(std::floor(v.get<double>() + 0.5), 0.0, 255.0));
    }
    return raster::Rgb8{c[0], c[1], c[2]};
}

// The sender's stroke seed, when it sent one: a whole number 0..2^32 - 1.
std::optional<std::uint32_t> senderSeed(const nlohmann::json& payload) {
    const auto seed = finiteNumber(payload, "seed");
    // A double holds each 32-bit whole number exactly, so the range and whole-number tests lose
    // nothing and the cast below is well defined.
    if (!seed || *seed < 0 || *seed > 4294967295.0 || std::floor(*seed) != *seed) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*seed);
}

std::optional<raster::Point> grainOffsetFrom(const nlohmann::json& payload) {
    const auto it = payload.find("grainOffset");
    if (it == payload.end() || !it->is_object()) return std::nullopt;
    const auto x = finiteNumber(*it, "x");
    const auto y = finiteNumber(*it, "y");
    // An offset too far out is dropped, whereas pointFrom clamps a point's coordinates.
    if (!x || !y || std::fabs(*x) > kFarthestCoordinate || std::fabs(*y) > kFarthestCoordinate) {
        return std::nullopt;
    }
    return raster::Point{*x, *y};
}

bool isStrokeTool(std::string_view tool) {
    return tool == "pen" || tool == "pencil" || tool == "eraser" || tool == "brush";
}

DirtyRect asDirty(const brush::BrushBounds& b) {
    return {b.left, b.top, b.width, b.height};
}

}  // namespace

// One stroke in progress, from its begin to its end or cancel. It keeps all its points, since each
// repaint works from the whole list.
struct RemoteStrokes::Stroke {
    std::string layerId;
    std::string tool;
    raster::Rgb8 color;
    double size = 12;
    double opacity = 1;
    double hardness = 100;
    std::string pointerType;
    std::uint64_t serial = 0;  // tells the strokes apart for the kept inks
    std::vector<brush::StrokePoint> points;
    // The layer's pixels from before the stroke, which paintBrush and cancel put back.
    std::unique_ptr<TileSnapshot> snapshot;
    raster::Surface overlay;  // brush strokes only
    DirtyRect overlayDirty;
    // Set just for a "brush" stroke whose brush is known here. Without it a brush stroke still
    // runs its full course but draws nothing.
    std::optional<brush::ResolvedBrushSettings> settings;
    std::optional<brush::BrushStrokeState> state;
    // Shared ownership keeps the image alive for this stroke even if the engine's table lets go of
    // it.
    std::shared_ptr<const raster::Surface> stamp;
    StrokeOrder order;
    // Members are destroyed in reverse order, so the ticket goes first, while the snapshot that
    // settling was given still exists.
    std::unique_ptr<SettlingTicket> ticket;
};

struct RemoteStrokes::KeptInk {
    explicit KeptInk(SketchEngine& engine) : painter(engine) {}
    StrokePainter painter;
    std::uint64_t owner = 0;  // the serial of the stroke whose ink it keeps
    std::uint64_t lastUse = 0;
};

// The pool is filled once and doesn't grow; painterFor hands its inks from stroke to stroke.
RemoteStrokes::RemoteStrokes(SketchEngine& engine) : engine_(engine) {
    inks_.reserve(kKeptInks);
    for (std::size_t i = 0; i < kKeptInks; ++i) inks_.push_back(std::make_unique<KeptInk>(engine));
}

RemoteStrokes::~RemoteStrokes() = default;

// The pointer leads into completed_, so it must not be kept past the point where remember drops
// that entry.
const CompletedCollabStroke* RemoteStrokes::completed(const std::string& strokeId) const {
    const auto it = completed_.find(strokeId);
    return it == completed_.end() ? nullptr : &it->second;
}

void RemoteStrokes::apply(std::string_view event, const nlohmann::json& payload) {
    if (!payload.is_object()) return;
    if (event == "stroke:begin") {
        begin(payload);
        return;
    }
    const auto strokeId = text(payload, "strokeId");
    if (!strokeId) return;
    const auto it = strokes_.find(*strokeId);
    // Events for an unknown or refused stroke end here. end and cancel rely on this lookup: they
    // look the id up again and use the result without a test.
    if (it == strokes_.end()) return;
    // A layer removed or replaced (a load, a clear) since the stroke began takes no more of it.
    const LayerRecord* layer = engine_.findLayer(it->second->layerId);
    if (layer == nullptr || layer->canvas != it->second->snapshot->surface()) {
        strokes_.erase(it);
        return;
    }
    if (event == "stroke:points") {
        const auto points = payload.find("points");
        if (points == payload.end() || !points->is_array()) return;
        addPoints(*it->second, *points);
        paint(*it->second);
    } else if (event == "stroke:end") {
        end(*strokeId, payload);
    } else if (event == "stroke:cancel") {
        cancel(*strokeId);
    }
}

// Checks everything before it stores anything. A missing or unreadable field, an id already in
// progress or a full table drops the whole event, and later events for that id then find no
// stroke.
void RemoteStrokes::begin(const nlohmann::json& payload) {
    const auto strokeId = text(payload, "strokeId");
    const auto layerId = text(payload, "layerId");
    const auto tool = text(payload, "tool");
    const auto color = colorFrom(payload);
    const auto size = finiteNumber(payload, "brushSize");
    const auto opacity = finiteNumber(payload, "opacity");
    const auto hardness = finiteNumber(payload, "hardness");
    const auto first = payload.contains("point") ? pointFrom(payload.at("point")) : std::nullopt;
    if (!strokeId || !layerId || !tool || !isStrokeTool(*tool) || !color || !size || !opacity ||
        !hardness || !first || strokes_.contains(*strokeId) || strokes_.size() >= kMaxInProgress) {
        return;
    }
    const LayerRecord* layer = engine_.findLayer(*layerId);
    if (layer == nullptr || !isDrawable(*layer)) return;

    auto stroke = std::make_unique<Stroke>();
    stroke->layerId = *layerId;
    stroke->tool = *tool;
    stroke->color = *color;
    stroke->size = std::clamp(*size, 0.0, kLargestSize);
    // Opacity travels as a fraction; a value above 1 is a percentage.
    stroke->opacity = std::clamp(*opacity > 1 ? *opacity / 100 : *opacity, 0.0, 1.0);
    stroke->hardness = std::clamp(*hardness, 0.0, 100.0);
    stroke->pointerType = text(payload, "pointerType").value_or("mouse");
    stroke->serial = ++serials_;
    // Taken before anything is painted, so it can give back the layer as it was.
    stroke->snapshot = std::make_unique<TileSnapshot>(layer->canvas, kTileSize);
    if (*tool == "brush") {
        const auto brushId = text(payload, "brushId");
        const auto& brushes = EngineInternals::collabBrushes(engine_);
        const auto definition = brushId ? brushes.find(*brushId) : brushes.end();
        if (definition != brushes.end()) {
            stroke->settings = brush::resolveStrokeSettings(
                definition->second, *color, stroke->opacity * 100, stroke->size, stroke->hardness,
                150, stroke->pointerType == "pen" ? "pressure" : "non-pressure");
            // The settings have to be resolved first, because the state is built from them.
            // Without a usable seed from the sender, the upper half of a 64-bit random number
            // serves.
            stroke->state = brush::createBrushStrokeState(
                &*stroke->settings, std::nullopt,
                senderSeed(payload).value_or(
                    static_cast<std::uint32_t>(engine_.random().next64() >> 32)));
            if (const auto offset = grainOffsetFrom(payload)) stroke->state->grainOffset = offset;
            const auto& images = EngineInternals::collabBrushImages(engine_);
            if (const auto image = images.find(*brushId); image != images.end()) {
                stroke->stamp = image->second;
            }
        }
    }
    enterSettling(*stroke, *strokeId, payload);
    Stroke& added = *strokes_.emplace(*strokeId, std::move(stroke)).first->second;
    // The first point goes through addPoints too, so it gets the same parsing and brush set-up as
    // later ones.
    addPoints(added, nlohmann::json::array({payload.at("point")}));
    // A brush increment needs two points, so a brush stroke waits for its next batch, or for end
    // if it stays a tap.
    if (added.tool != "brush") paint(added);
}

// A sender's clock orders its stroke; one from a peer that sends none is ordered on arrival.
void RemoteStrokes::enterSettling(Stroke& stroke, const std::string& strokeId,
                                  const nlohmann::json& payload) {
    StrokeSettling& settling = engine_.strokeSettling();
    const auto clock = strokeClock(payload);
    if (clock) settling.observe(*clock);
    stroke.order = {clock ? *clock : settling.nextClock(), text(payload, "userId").value_or(""),
                    strokeId};
    // The callback keeps a bare pointer. The stroke lives behind a unique_ptr, so moving it into
    // strokes_ afterwards doesn't change its address.
    Stroke* entered = &stroke;
    stroke.ticket = settling.enter(stroke.layerId, stroke.order, *stroke.snapshot,
                                   [this, entered] { repaintWhole(*entered); });
}

// The repaint that settling asks for. Forgetting the kept ink makes a pointer tool draw again from
// its first point; the ink keeps its owner, so painterFor finds the same one. A brush stroke needs
// no such step, as its overlay holds its own marks.
void RemoteStrokes::repaintWhole(Stroke& stroke) {
    for (const auto& ink : inks_) {
        if (ink->owner == stroke.serial) ink->painter.forget();
    }
    paint(stroke);
}

// Unreadable points are skipped and don't count towards kMaxPoints; once that many are held, the
// rest of the batch is ignored.
void RemoteStrokes::addPoints(Stroke& stroke, const nlohmann::json& points) {
    for (const auto& item : points) {
        if (stroke.points.size() >= kMaxPoints) return;
        auto p = pointFrom(item);
        if (!p) continue;
        if (stroke.settings) {
            // Arc length and progress are measured along the stroke, so its first point starts
            // both at zero.
            if (stroke.points.empty()) {
                p->arcLength = 0;
                p->strokeProgress = 0;
            }
            brush::appendBrushPoint(stroke.points, *p, stroke.settings->definition());
        } else {
            stroke.points.push_back(*p);
        }
    }
}

void RemoteStrokes::paint(Stroke& stroke, bool ending) {
    LayerRecord* layer = EngineInternals::mutableLayer(engine_, stroke.layerId);
    // A layer replaced since the stroke began (a load or a clear) is not the one it captured.
    if (layer == nullptr || layer->canvas != stroke.snapshot->surface()) return;
    const DirtyRect changed = stroke.tool == "brush" ? paintBrush(stroke, *layer, ending)
                                                     : paintPointerTool(stroke, *layer);
    uploadCapturedTiles(engine_, *layer, *stroke.snapshot, changed);
    // Comes after painting, which may have widened the snapshot: paintBrush calls ensure for its
    // new bounds.
    engine_.strokeSettling().noteCaptured(stroke.layerId, *stroke.snapshot);
}

// Works on a trimmed copy, so stroke.points loses nothing and a low point returns once a firmer
// one follows. Pen pressures of 0.4, 0.3, 0.05 and 0.05 paint as the first two points. One point
// is kept even if all are at the lowest pressure, so a light tap still leaves something to draw.
DirtyRect RemoteStrokes::paintPointerTool(Stroke& stroke, LayerRecord& layer) {
    // One copy of the points (a braced list would copy them twice).
    std::vector<std::vector<brush::StrokePoint>> sets(1, stroke.points);
    std::vector<brush::StrokePoint>& points = sets.front();
    // A pen lifting off reports its last points at the lowest pressure; they would draw a tail.
    if (stroke.pointerType == "pen" && (stroke.tool == "pen" || stroke.tool == "pencil")) {
        while (points.size() > 1 && points.back().pressure <= 0.05) points.pop_back();
    }
    const PointerToolStyle style{
        stroke.tool, {stroke.size, stroke.hardness}, stroke.color, stroke.opacity};
    return painterFor(stroke).paint(layer, *stroke.snapshot, sets, style, false);
}

// Strokes under way at the same time take turns with the kept inks; one that finds its ink
// taken by another draws whole again at its next batch.
StrokePainter& RemoteStrokes::painterFor(const Stroke& stroke) {
    // A running count that serves as a clock for finding the ink left unused the longest.
    ++uses_;
    KeptInk* chosen = nullptr;
    for (const auto& ink : inks_) {
        if (ink->owner == stroke.serial) chosen = ink.get();
    }
    // With last uses of 7 and 5, the ink marked 5 is taken over and marked 8. Forgetting must come
    // with the change of owner, or the new stroke would go on from the other one's ink.
    if (chosen == nullptr) {
        chosen = inks_.front().get();
        for (const auto& ink : inks_) {
            if (ink->lastUse < chosen->lastUse) chosen = ink.get();
        }
        chosen->painter.forget();
        chosen->owner = stroke.serial;
    }
    chosen->lastUse = uses_;
    return chosen->painter;
}

DirtyRect RemoteStrokes::paintBrush(Stroke& stroke, LayerRecord& layer, bool ending) {
    if (!stroke.settings || !stroke.state || stroke.points.empty()) return {};
    const DirtyRect bounds = asDirty(brush::brushStrokeBounds(stroke.points, *stroke.settings));
    // Also true on the first paint, when the overlay has no size yet, and after a change of
    // document size, which starts an empty one.
    if (bounds.empty()) return {};
    // A brush overlay keeps what earlier batches drew.
    if (stroke.overlay.width() != engine_.width() || stroke.overlay.height() != engine_.height()) {
        stroke.overlay = raster::Surface(engine_.width(), engine_.height());
    }
    raster::Canvas overlay(stroke.overlay);
    if (stroke.points.size() >= 2) {
        // The returned state is where the next batch carries on, so it has to replace the old one.
        stroke.state = renderer_.renderBrushIncrement(&overlay, stroke.points, *stroke.state,
                                                      *stroke.settings, {stroke.stamp.get()});
    } else if (ending) {
        // Incremental drawing needs two points, so a tap would otherwise leave no mark here
        // while its sender sees a dab.
        const brush::StrokeSeeds seeds{stroke.state->grainOffset, stroke.state->strokeColorSeed,
                                       stroke.state->strokeSeed};
        renderer_.renderBrushStroke(&overlay, stroke.points, *stroke.settings, {stroke.stamp.get()},
                                    seeds);
    }
    stroke.overlayDirty = unite(stroke.overlayDirty, bounds);
    // The order matters: the tiles under the new bounds are captured before this batch touches
    // them, then the layer goes back to its state before the stroke, and the whole overlay is laid
    // on once. Without the restore each batch would cover the last, and a mark of 50% opacity laid
    // twice would reach 75%.
    stroke.snapshot->ensure(bounds);
    stroke.snapshot->restore();
    const auto region = clampToSurface(stroke.overlayDirty, engine_.width(), engine_.height());
    if (!region) return stroke.overlayDirty;
    // The brush engine has already applied the stroke's opacity.
    raster::Canvas target(*layer.canvas);
    target.draw_image(stroke.overlay.view(*region),
                      raster::Transform::translation(region->x, region->y), raster::Paint{},
                      raster::Sampling::nearest);
    // The whole stroke's area and not just this batch's, because the restore and the redraw
    // touched all of it.
    return stroke.overlayDirty;
}

// Adds any last points, paints once more, hands the stroke over to settling and records it as
// completed. If the layer no longer has the stroke's canvas, the stroke is just dropped.
void RemoteStrokes::end(const std::string& strokeId, const nlohmann::json& payload) {
    const auto it = strokes_.find(strokeId);
    Stroke& stroke = *it->second;
    if (const auto points = payload.find("points"); points != payload.end() && points->is_array()) {
        addPoints(stroke, *points);
    }
    // The ending flag lets a brush stroke of a single point draw its dab.
    paint(stroke, true);
    LayerRecord* layer = EngineInternals::mutableLayer(engine_, stroke.layerId);
    if (layer != nullptr && layer->canvas == stroke.snapshot->surface()) {
        // The moves leave the stroke without ticket and order. recipeOf reads neither, so it
        // doesn't matter in which order the arguments are evaluated.
        engine_.strokeSettling().finish(std::move(stroke.ticket), std::move(stroke.order),
                                        recipeOf(stroke));
        remember(strokeId, {stroke.layerId, stroke.snapshot->finish()});
        engine_.refreshThumbnail(*layer);
        EngineInternals::notify(engine_, EngineEvent::layersChanged);
        EngineInternals::notify(engine_, EngineEvent::dirty);
    }
    strokes_.erase(it);
}

// Gathers what is needed to draw the stroke again without the Stroke itself, which end erases
// right after.
StrokeRecipe RemoteStrokes::recipeOf(const Stroke& stroke) const {
    StrokeRecipe recipe;
    recipe.layerId = stroke.layerId;
    recipe.tool = stroke.tool;
    recipe.sets = {stroke.points};
    recipe.geometry = {stroke.size, stroke.hardness};
    recipe.color = stroke.color;
    recipe.opacity = stroke.opacity;
    // A brush unknown here drew nothing, so its recipe has no points to draw either.
    if (stroke.tool == "brush" && !stroke.settings) recipe.sets.clear();
    if (stroke.settings && stroke.state) {
        recipe.settings = stroke.settings;
        recipe.seeds = {stroke.state->grainOffset, stroke.state->strokeColorSeed,
                        stroke.state->strokeSeed};
        recipe.stamp = stroke.stamp;
    }
    return recipe;
}

// Puts the captured pixels back and uploads the layer. Nothing goes into completed_, and the
// ticket is destroyed with the stroke instead of being passed to finish.
void RemoteStrokes::cancel(const std::string& strokeId) {
    const auto it = strokes_.find(strokeId);
    Stroke& stroke = *it->second;
    LayerRecord* layer = EngineInternals::mutableLayer(engine_, stroke.layerId);
    if (layer != nullptr && layer->canvas == stroke.snapshot->surface()) {
        stroke.snapshot->restore();
        engine_.uploadLayer(*layer);
        engine_.requestRender();
    }
    strokes_.erase(it);
}

void RemoteStrokes::remember(const std::string& strokeId, CompletedCollabStroke done) {
    // An id that comes again replaces its entry but keeps its old place in the queue. No id is
    // queued twice, so each one taken off the front stands for one entry.
    if (!completed_.contains(strokeId)) completedOrder_.push_back(strokeId);
    completed_[strokeId] = std::move(done);
    while (completedOrder_.size() > kMaxCompleted) {
        completed_.erase(completedOrder_.front());
        completedOrder_.pop_front();
    }
}

// ---- the engine's face of remote strokes ----

void SketchEngine::applyCollabStroke(std::string_view event, const nlohmann::json& payload) {
    // Events that carry this user's own id are skipped, as those strokes are already drawn here;
    // an event without a userId is applied.
    if (destroyed_ || !payload.is_object()) return;
    const auto sender = payload.find("userId");
    if (collabUserId_ && sender != payload.end() && sender->is_string() &&
        sender->get<std::string>() == *collabUserId_) {
        return;
    }
    // The earlier value is put back, not plain false, so a nested call leaves the flag set for the
    // outer one. The catch does the same before it passes the exception on; otherwise the engine
    // would go on treating its own changes as remote.
    const bool wasApplying = applyingRemote_;
    applyingRemote_ = true;
    try {
        remoteStrokes_->apply(event, payload);
    } catch (...) {
        applyingRemote_ = wasApplying;
        throw;
    }
    applyingRemote_ = wasApplying;
}

const CompletedCollabStroke* SketchEngine::completedCollabStroke(
    const std::string& strokeId) const {
    return remoteStrokes_->completed(strokeId);
}

}  // namespace quillmoth::engine
