#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/engine/strokes/stroke_render.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// The unblurred ink of one pen or eraser stroke, kept between frames so that a frame draws only
// the segments its new points add. The end piece (to the newest point) changes with every new
// point: the pixels under it are kept and put back before the stroke goes on. The pieces are
// drawn in drawRoundStroke's order, so the ink equals a whole redraw byte for byte.
class PenInk {
  public:
    // Forgets what was drawn; the caller clears the surface.
    void reset();
    // Draws onto `ink` what `points` add since the last call, within `region` (document
    // coordinates; the stroke's ink never reaches beyond it). Returns the rectangle of ink that
    // changed.
    raster::PixelRect extend(raster::Surface& ink, const raster::PixelRect& region,
                             std::span<const brush::StrokePoint> points,
                             const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color);

  private:
    std::size_t segments_ = 0;  // quadratic segments 1..segments_ are in the ink
    raster::PixelRect endRect_;
    std::vector<std::uint8_t> underEnd_;
};

}  // namespace quillmoth::engine
