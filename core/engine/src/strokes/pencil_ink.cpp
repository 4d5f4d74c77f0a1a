#include "quillmoth/engine/strokes/pencil_ink.hpp"

#include <algorithm>
#include <cstdint>

namespace quillmoth::engine {

namespace {

// The tightest rectangle around the pixels of `rect` with any ink (premultiplied, so alpha 0
// means an empty pixel).
raster::PixelRect inkedWithin(raster::ConstSurfaceView pixels, const raster::PixelRect& rect) {
    const raster::PixelRect r = raster::intersect(rect, pixels.bounds());
    int x0 = r.right();
    int y0 = r.bottom();
    int x1 = r.x;
    int y1 = r.y;
    for (int y = r.y; y < r.bottom(); ++y) {
        const std::uint8_t* row = pixels.row(y);
        for (int x = r.x; x < r.right(); ++x) {
            if (row[4 * x + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    if (x0 >= x1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void PencilInk::draw(raster::Surface& ink, const raster::PixelRect& region,
                     std::span<const brush::StrokePoint> points,
                     const brush::ResolvedBrushSettings& pencil, brush::BrushRenderer& renderer) {
    // Kept at the document's size, as the ink is, so a growing region never moves it.
    if (plain_.width() != ink.width() || plain_.height() != ink.height()) {
        plain_ = raster::Surface(ink.width(), ink.height());
    } else {
        plain_.view(raster::intersect(reach_, plain_.bounds())).fill();
    }
    region_ = region;
    reach_ = {};
    drawnPoints_ = 0;
    drawFrom(points, 0, pencil, renderer);
    // The whole region is copied and eroded, as a whole draw erodes it.
    raster::copy_pixels(plain_.view(region), ink.view(region));
    brush::erodePaperGrain(ink.view(), {region.x, region.y, region.width, region.height}, 1);
}

bool PencilInk::canExtend(const raster::PixelRect& region) const {
    // A single point was drawn as a disc, which its next point replaces.
    if (drawnPoints_ < 2) return false;
    if (region.x != region_.x || region.y != region_.y) return false;
    return region.right() >= region_.right() && region.bottom() >= region_.bottom();
}

raster::PixelRect PencilInk::extend(raster::Surface& ink, const raster::PixelRect& region,
                                    std::span<const brush::StrokePoint> points,
                                    const brush::ResolvedBrushSettings& pencil,
                                    brush::BrushRenderer& renderer) {
    // Drawn pieces reach past the old region's right and bottom edges; where the region now
    // covers that ink, it joins the stroke's ink as it does in a whole draw.
    const raster::PixelRect right{region_.right(), region.y, region.right() - region_.right(),
                                  region.height};
    const raster::PixelRect below{region.x, region_.bottom(), region_.width,
                                  region.bottom() - region_.bottom()};
    raster::PixelRect changed =
        raster::unite(inkedWithin(plain_.view(), raster::intersect(right, reach_)),
                      inkedWithin(plain_.view(), raster::intersect(below, reach_)));
    region_ = region;
    // The pieces between the last drawn point and its successor come first.
    changed = raster::unite(
        changed, raster::intersect(drawFrom(points, drawnPoints_ - 1, pencil, renderer), region));
    if (changed.empty()) return {};
    raster::copy_pixels(plain_.view(changed), ink.view(changed));
    brush::erodePaperGrain(ink.view(), {changed.x, changed.y, changed.width, changed.height}, 1);
    return changed;
}

raster::PixelRect PencilInk::drawFrom(std::span<const brush::StrokePoint> points, std::size_t first,
                                      const brush::ResolvedBrushSettings& pencil,
                                      brush::BrushRenderer& renderer) {
    // The pieces are drawn in the region's coordinates but not cut at its right and bottom
    // edges, so the region may grow there over ink that is already drawn.
    const raster::PixelRect open{region_.x, region_.y, plain_.width() - region_.x,
                                 plain_.height() - region_.y};
    raster::Canvas canvas(plain_.view(open));
    canvas.set_transform(raster::Transform::translation(-region_.x, -region_.y));
    const raster::PixelRect reached = renderer.renderPencilMarks(&canvas, points, pencil, first);
    reach_ = raster::unite(reach_, raster::intersect(reached, open));
    drawnPoints_ = points.size();
    return reached;
}

}  // namespace quillmoth::engine
