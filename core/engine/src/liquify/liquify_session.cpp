/*
 * Distorts the active layer in place, stamp by stamp, and turns the result into one undo step.
 * beginStroke stores a pending stack capture in the engine, apply changes only a layer which that
 * capture holds, and endStroke hands the capture to the history. Separately, the session keeps a
 * baseline of each layer it has worked on, which lasts across strokes until clear and feeds the
 * reconstruct mode. The pixel buffers are members so that successive stamps can reuse them.
 */
#include "quillmoth/engine/liquify_session.hpp"

#include <cmath>
#include <vector>

#include "../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// The active layer when liquify may distort it.
LayerRecord* liquifiableActiveLayer(SketchEngine& engine) {
    LayerRecord* layer = EngineInternals::mutableLayer(engine, engine.activeLayerId());
    return layer != nullptr && isDrawable(*layer) ? layer : nullptr;
}

bool finite(double v) {
    return std::isfinite(v);
}

// The rectangle's straight pixels into a reused buffer (stamps allocate nothing once warm).
void readStraight(raster::ConstSurfaceView surface, raster::PixelRect rect,
                  std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 4);
    std::uint8_t* o = out.data();
    for (int y = 0; y < rect.height; ++y) {
        // Rows and columns are addressed without a bounds check, so the rectangle must lie inside
        // the surface. With four bytes per pixel, rect.x = 10 starts 40 bytes into the row.
        const std::uint8_t* p = surface.row(rect.y + y) + 4 * static_cast<std::ptrdiff_t>(rect.x);
        for (int x = 0; x < rect.width; ++x, p += 4, o += 4) {
            const raster::Rgba8 q = raster::unpremultiply({p[0], p[1], p[2], p[3]});
            o[0] = q.r;
            o[1] = q.g;
            o[2] = q.b;
            o[3] = q.a;
        }
    }
}

// The inverse of readStraight: the buffer must hold width * height * 4 bytes in the same row
// order, and the colours are premultiplied again for the surface.
void writeStraight(raster::SurfaceView surface, raster::PixelRect rect,
                   const std::vector<std::uint8_t>& in) {
    const std::uint8_t* i = in.data();
    for (int y = 0; y < rect.height; ++y) {
        std::uint8_t* p = surface.row(rect.y + y) + 4 * static_cast<std::ptrdiff_t>(rect.x);
        for (int x = 0; x < rect.width; ++x, p += 4, i += 4) {
            const raster::Rgba8 q = raster::premultiply({i[0], i[1], i[2], i[3]});
            p[0] = q.r;
            p[1] = q.g;
            p[2] = q.b;
            p[3] = q.a;
        }
    }
}

// One NaN here could spread through the region arithmetic into the pixels. Only the radius must
// also be positive; the amount and direction may be zero.
bool validStamp(double cx, double cy, const tools::LiquifyStamp& s) {
    return finite(cx) && finite(cy) && finite(s.radius) && s.radius > 0 && finite(s.pressure) &&
           finite(s.distortion) && finite(s.pointerPressure) && finite(s.amount) &&
           finite(s.dirX) && finite(s.dirY);
}

}  // namespace

void LiquifySession::captureBaseline(SketchEngine& engine) {
    const LayerRecord* layer = liquifiableActiveLayer(engine);
    // The first capture wins. A later stroke must not replace it, or reconstruct would lead back
    // to already distorted pixels.
    if (layer == nullptr || baselines_.contains(layer->id)) return;
    baselines_.emplace(layer->id, std::make_shared<const raster::Surface>(*layer->canvas));
}

bool LiquifySession::beginStroke(SketchEngine& engine) {
    const LayerRecord* layer = liquifiableActiveLayer(engine);
    if (layer == nullptr) return false;
    // Needed here as well as when the mode is switched on, because the active layer may have
    // changed since; it does nothing if the layer already has a baseline.
    captureBaseline(engine);
    // A stroke still pending (a press during a glide) keeps its base, so that everything since
    // that base stays in one undo step instead of slipping out of the history.
    auto& base = EngineInternals::pendingLiquifyBase(engine);
    if (!base || !base->eager.contains(layer->id)) base = engine.captureStack({layer->id});
    return true;
}

void LiquifySession::apply(SketchEngine& engine, double cx, double cy,
                           const tools::LiquifyStamp& stamp) {
    LayerRecord* layer = liquifiableActiveLayer(engine);
    const auto& base = EngineInternals::pendingLiquifyBase(engine);
    // Only a layer the pending base captured may change: its pixels are what the undo restores.
    if (layer == nullptr || !base || !base->eager.contains(layer->id)) return;
    if (!validStamp(cx, cy, stamp)) return;
    raster::Surface& surface = *layer->canvas;
    const tools::LiquifyRegion region =
        tools::liquifyRegion(cx, cy, stamp.radius, surface.width(), surface.height());
    if (region.empty()) return;
    const raster::PixelRect rect{region.left, region.top, region.width(), region.height()};
    readStraight(surface, rect, source_);
    // Emptied for every stamp, so that the other modes, or a layer without a baseline, don't pass
    // on pixels left from an earlier reconstruct stamp.
    baseline_.clear();
    if (stamp.mode == tools::LiquifyMode::reconstruct) {
        const auto it = baselines_.find(layer->id);
        if (it != baselines_.end()) readStraight(*it->second, rect, baseline_);
    }
    result_.resize(source_.size());
    // Reads from one buffer and writes to another, so pixels already distorted don't feed into
    // their neighbours. The centre is made relative to the region: cx = 100 with region.left = 80
    // gives 20.
    tools::distortLiquifyRegion(source_, result_, rect.width, rect.height, cx - region.left,
                                cy - region.top, stamp, baseline_);
    writeStraight(surface, rect, result_);
    engine.uploadLayerRect(*layer, rect);
    engine.requestRender();
}

void LiquifySession::endStroke(SketchEngine& engine) {
    auto& pending = EngineInternals::pendingLiquifyBase(engine);
    // Makes a repeated or idle call harmless: with no pending capture there is no history entry
    // and no notification.
    if (!pending) return;
    // The capture is taken out and the pending slot emptied before the push, so code that runs
    // during the push finds no open stroke and can't record this one twice.
    const StackCapture base = std::move(*pending);
    pending.reset();
    engine.pushStack(base);
    if (LayerRecord* layer = EngineInternals::mutableLayer(engine, engine.activeLayerId())) {
        engine.refreshThumbnail(*layer);
    }
    EngineInternals::notify(engine, EngineEvent::layersChanged);
}

// Drops a pending capture without recording it, so a stroke that should stay undoable has to go
// through endStroke first.
void LiquifySession::clear(SketchEngine& engine) {
    baselines_.clear();
    EngineInternals::pendingLiquifyBase(engine).reset();
}

}  // namespace quillmoth::engine
