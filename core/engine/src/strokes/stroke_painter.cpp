#include "quillmoth/engine/strokes/stroke_painter.hpp"

#include "quillmoth/engine/render_region.hpp"
#include "quillmoth/engine/selection_clip.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"
#include "quillmoth/raster/filter.hpp"

namespace quillmoth::engine {

namespace {

DirtyRect asDirty(const raster::PixelRect& r) {
    return {double(r.x), double(r.y), double(r.width), double(r.height)};
}

// Whether ink drawn with one style can be carried on with another.
bool sameInk(const PointerToolStyle& a, const PointerToolStyle& b) {
    return a.tool == b.tool && a.geometry.size == b.geometry.size &&
           a.geometry.hardness == b.geometry.hardness && a.color == b.color &&
           a.opacity == b.opacity && a.paintsPaper == b.paintsPaper;
}

brush::ResolvedBrushSettings pencilSettings(const PointerToolStyle& style) {
    return brush::pencilStrokeSettings(style.color, style.geometry.size, style.geometry.hardness);
}

raster::Rgba8 inkColor(const PointerToolStyle& style) {
    if (style.tool == "eraser") return {255, 255, 255, 255};
    return {style.color.r, style.color.g, style.color.b, 255};
}

}  // namespace

StrokePainter::StrokePainter(SketchEngine& engine) : engine_(engine) {}

void StrokePainter::forget() {
    penInk_.reset();
    inkStyle_.reset();
}

DirtyRect StrokePainter::paint(LayerRecord& layer, TileSnapshot& snapshot,
                               std::span<const std::vector<brush::StrokePoint>> sets,
                               PointerToolStyle style, bool clipToSelection) {
    if (layer.canvas != snapshot.surface()) return {};
    const int width = engine_.width();
    const int height = engine_.height();
    const raster::PixelRect region =
        workingRegion(pointBounds(sets), style.geometry, width, height);
    if (region.empty()) return {};

    DirtyRect capture;
    for (const auto& set : sets) {
        capture = unite(capture, strokeCaptureRect(pointBounds({&set, 1}), style.geometry));
    }
    snapshot.ensure(capture);
    if (ink_.width() != width || ink_.height() != height) {
        ink_ = raster::Surface(width, height);
        inkUsed_ = {};
        forget();
    }
    style.paintsPaper = layer.isBackground && !engine_.hasReferenceLayer();
    if (canExtend(sets, region, style)) {
        return extend(layer, snapshot, sets[0], region, style, clipToSelection);
    }
    return redraw(layer, snapshot, sets, region, capture, style, clipToSelection);
}

// The stroke is drawn whole: on its first paint; with mirror copies (their sets are drawn one
// after the other, so new segments of one would land on later sets' ink); whenever the tool's
// values changed under the stroke or the working region moved its top-left corner (the ink is
// drawn in the region's coordinates, and a line's edge pixels can round differently at another
// origin); and for the pencil after a single point (a disc that its next point replaces).
bool StrokePainter::canExtend(std::span<const std::vector<brush::StrokePoint>> sets,
                              const raster::PixelRect& region,
                              const PointerToolStyle& style) const {
    if (sets.size() != 1 || !inkStyle_ || !sameInk(*inkStyle_, style)) return false;
    if (region.x != inkRegion_.x || region.y != inkRegion_.y) return false;
    return style.tool != "pencil" || pencilInk_.canExtend(region);
}

DirtyRect StrokePainter::redraw(LayerRecord& layer, TileSnapshot& snapshot,
                                std::span<const std::vector<brush::StrokePoint>> sets,
                                const raster::PixelRect& region, const DirtyRect& capture,
                                const PointerToolStyle& style, bool clip) {
    if (style.geometry.soft()) {
        snapshot.restore();
    } else {
        snapshot.restore(asDirty(region));
    }
    // Ink never leaves the working region, so clearing what the last paint used and this one
    // uses leaves the whole surface transparent outside the new ink.
    ink_.view(raster::unite(inkUsed_, region)).fill();
    inkUsed_ = region;
    forget();
    if (sets.size() == 1 && style.tool == "pencil") {
        pencilInk_.draw(ink_, region, sets[0], pencilSettings(style), renderer_);
        keepInkStyle(style, region);
    } else if (sets.size() == 1) {
        penInk_.extend(ink_, region, sets[0], style.geometry, style.tool == "eraser",
                       inkColor(style));
        keepInkStyle(style, region);
    } else {
        drawPointerToolInk(ink_, region, sets, style, renderer_);
    }
    raster::Canvas target(*layer.canvas);
    if (clip) clipToSelection(engine_, target);
    // The blur is bounded by the drawn image's reach, so a soft stroke blurs only where its ink
    // can spread, the same pixels as blurring the whole (otherwise transparent) surface.
    compositePointerToolInk(target, ink_, region, style);
    return capture;
}

// Every pixel of the layer depends only on its pixel from before the stroke and the (blurred)
// ink around it, so compositing again only where the ink changed gives the whole redraw's bytes.
DirtyRect StrokePainter::extend(LayerRecord& layer, TileSnapshot& snapshot,
                                std::span<const brush::StrokePoint> points,
                                const raster::PixelRect& region, const PointerToolStyle& style,
                                bool clip) {
    const raster::PixelRect changed =
        style.tool == "pencil"
            ? pencilInk_.extend(ink_, region, points, pencilSettings(style), renderer_)
            : penInk_.extend(ink_, region, points, style.geometry, style.tool == "eraser",
                             inkColor(style));
    inkUsed_ = raster::unite(inkUsed_, region);
    if (changed.empty()) return {};
    raster::PixelRect redraw = changed;
    if (style.geometry.soft()) {
        raster::Filter blur;
        blur.blur(style.geometry.blurRadius());
        const int reach = blur.reach();
        redraw = {changed.x - reach, changed.y - reach, changed.width + 2 * reach,
                  changed.height + 2 * reach};
    }
    redraw = raster::intersect(redraw, {0, 0, engine_.width(), engine_.height()});
    if (redraw.empty()) return {};
    snapshot.ensure(asDirty(redraw));
    snapshot.restoreWithin(redraw);
    raster::Canvas target(layer.canvas->view(redraw));
    target.set_transform(raster::Transform::translation(-redraw.x, -redraw.y));
    if (clip) clipToSelection(engine_, target);
    compositePointerToolInk(target, ink_, region, style);
    return asDirty(redraw);
}

void StrokePainter::keepInkStyle(const PointerToolStyle& style, const raster::PixelRect& region) {
    inkTool_ = std::string(style.tool);
    inkStyle_ = style;
    inkStyle_->tool = inkTool_;
    inkRegion_ = region;
}

void uploadCapturedTiles(SketchEngine& engine, const LayerRecord& layer,
                         const TileSnapshot& snapshot, const std::optional<DirtyRect>& rect) {
    if (rect && rect->empty()) return;
    RenderRegion touched;
    for (const TileGeometry& tile : snapshot.readCaptured(rect)) {
        touched.add(tile.rect());
        engine.uploadLayerRect(layer, tile.rect());
    }
    if (touched.rect()) engine.requestRenderRect(*touched.rect());
}

}  // namespace quillmoth::engine
