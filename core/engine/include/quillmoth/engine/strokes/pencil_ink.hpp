#pragma once

#include <cstddef>
#include <span>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// The ink of one pencil stroke before its paper-grain erosion, kept between frames so that a
// frame draws only the pieces its new points add (in the order of a whole draw) and erodes only
// where they landed. The pieces are cut only at the working region's top and left edges (its
// origin), so the region may grow right and down over ink its earlier pieces already hold.
class PencilInk {
  public:
    // Draws every point into `region` of `ink` (document coordinates; cleared by the caller)
    // and erodes it there, keeping the uneroded pieces.
    void draw(raster::Surface& ink, const raster::PixelRect& region,
              std::span<const brush::StrokePoint> points,
              const brush::ResolvedBrushSettings& pencil, brush::BrushRenderer& renderer);
    // Whether the kept ink, carried on into `region`, equals a whole draw there.
    bool canExtend(const raster::PixelRect& region) const;
    // Draws what `points` add since the last call and erodes it into `ink`; returns the
    // rectangle of `ink` that changed.
    raster::PixelRect extend(raster::Surface& ink, const raster::PixelRect& region,
                             std::span<const brush::StrokePoint> points,
                             const brush::ResolvedBrushSettings& pencil,
                             brush::BrushRenderer& renderer);

  private:
    raster::PixelRect drawFrom(std::span<const brush::StrokePoint> points, std::size_t first,
                               const brush::ResolvedBrushSettings& pencil,
                               brush::BrushRenderer& renderer);

    raster::Surface plain_;     // the uneroded ink, at document positions
    raster::PixelRect region_;  // the working region the ink was last carried on into
    raster::PixelRect reach_;   // where the drawn pieces reach inside plain_
    std::size_t drawnPoints_ = 0;
};

}  // namespace quillmoth::engine
