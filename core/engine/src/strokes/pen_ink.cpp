/*
 * Draws a growing round stroke into an ink surface without starting over for each batch. Segments
 * that have a later point are drawn once and stay; the stroke's end is provisional, so the pixels
 * beneath it are saved and put back by the next extend. Each call needs the whole stroke so far,
 * as segments_ is an index into its points.
 */
#include "quillmoth/engine/strokes/pen_ink.hpp"

#include <algorithm>
#include <cstring>

namespace quillmoth::engine {

namespace {

void copyRows(raster::ConstSurfaceView from, raster::PixelRect rect, std::uint8_t* to) {
    const auto rowBytes = static_cast<std::size_t>(rect.width) * 4;
    for (int y = 0; y < rect.height; ++y) {
        std::memcpy(to + rowBytes * static_cast<std::size_t>(y),
                    from.row(rect.y + y) + 4 * static_cast<std::ptrdiff_t>(rect.x), rowBytes);
    }
}

void pasteRows(const std::uint8_t* from, raster::PixelRect rect, raster::SurfaceView to) {
    const auto rowBytes = static_cast<std::size_t>(rect.width) * 4;
    for (int y = 0; y < rect.height; ++y) {
        std::memcpy(to.row(rect.y + y) + 4 * static_cast<std::ptrdiff_t>(rect.x),
                    from + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
}

}  // namespace

// Forgets the progress but leaves the ink surface as it is.
void PenInk::reset() {
    segments_ = 0;
    endRect_ = {};
}

raster::PixelRect PenInk::extend(raster::Surface& ink, const raster::PixelRect& region,
                                 std::span<const brush::StrokePoint> points,
                                 const PointerToolGeometry& geometry, bool eraser,
                                 raster::Rgba8 color) {
    raster::PixelRect changed;
    // The old end is taken off before new segments are drawn; pasted later, the saved pixels would
    // wipe them out.
    if (!endRect_.empty()) {
        pasteRows(underEnd_.data(), endRect_, ink.view());
        changed = endRect_;
        endRect_ = {};
    }
    if (points.empty()) return changed;
    raster::Canvas canvas(ink.view(region));
    canvas.set_transform(raster::Transform::translation(-region.x, -region.y));
    // With four points and none drawn yet, segments 1 and 2 are drawn; a fifth point then adds
    // segment 3 alone.
    for (std::size_t i = segments_ + 1; i + 1 < points.size(); ++i) {
        drawRoundSegment(canvas, points, i, geometry, eraser, color);
        changed = raster::unite(changed,
                                raster::intersect(roundSegmentBounds(points, i, geometry), region));
        segments_ = i;
    }
    // Saved after the segments and before the end is drawn, so the copy holds lasting ink alone.
    endRect_ = raster::intersect(roundEndBounds(points, geometry), region);
    if (!endRect_.empty()) {
        underEnd_.resize(static_cast<std::size_t>(endRect_.width) * endRect_.height * 4);
        copyRows(ink.view(), endRect_, underEnd_.data());
    }
    drawRoundEnd(canvas, points, geometry, eraser, color);
    return raster::unite(changed, endRect_);
}

}  // namespace quillmoth::engine
