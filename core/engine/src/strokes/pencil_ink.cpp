#include "quillmoth/engine/strokes/pencil_ink.hpp"

namespace quillmoth::engine {

void PencilInk::draw(raster::Surface& ink, const raster::PixelRect& region,
                     std::span<const brush::StrokePoint> points,
                     const brush::ResolvedBrushSettings& pencil, brush::BrushRenderer& renderer) {
    // Kept at the document's size, as the ink is, so a growing region never moves it.
    if (plain_.width() != ink.width() || plain_.height() != ink.height()) {
        plain_ = raster::Surface(ink.width(), ink.height());
    } else {
        plain_.view(raster::unite(region_, region)).fill();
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
    if (region.right() < region_.right() || region.bottom() < region_.bottom()) return false;
    return raster::intersect(reach_, region) == raster::intersect(reach_, region_);
}

raster::PixelRect PencilInk::extend(raster::Surface& ink, const raster::PixelRect& region,
                                    std::span<const brush::StrokePoint> points,
                                    const brush::ResolvedBrushSettings& pencil,
                                    brush::BrushRenderer& renderer) {
    region_ = region;
    // The pieces between the last drawn point and its successor come first.
    const raster::PixelRect changed =
        raster::intersect(drawFrom(points, drawnPoints_ - 1, pencil, renderer), region);
    if (changed.empty()) return {};
    raster::copy_pixels(plain_.view(changed), ink.view(changed));
    brush::erodePaperGrain(ink.view(), {changed.x, changed.y, changed.width, changed.height}, 1);
    return changed;
}

raster::PixelRect PencilInk::drawFrom(std::span<const brush::StrokePoint> points, std::size_t first,
                                      const brush::ResolvedBrushSettings& pencil,
                                      brush::BrushRenderer& renderer) {
    raster::Canvas canvas(plain_.view(region_));
    canvas.set_transform(raster::Transform::translation(-region_.x, -region_.y));
    const raster::PixelRect reached = renderer.renderPencilMarks(&canvas, points, pencil, first);
    reach_ = raster::unite(reach_, reached);
    drawnPoints_ = points.size();
    return reached;
}

}  // namespace quillmoth::engine
