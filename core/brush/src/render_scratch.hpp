#pragma once

// The pictures and drawing contexts one renderer keeps between dabs and frames, so that a stroke
// allocates only when a scratch picture has to grow.
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/surface.hpp"
#include "soft_disc.hpp"

namespace quillmoth::brush {

// A drawing context kept for a scratch surface and made again only when the surface's pixels move,
// so grain stamps and masks reuse its buffers instead of allocating per dab.
class ReusableCanvas {
  public:
    raster::Canvas& on(raster::Surface& surface);

  private:
    std::optional<raster::Canvas> canvas_;
    const std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Makes `s` a cleared w × h picture, keeping its pixels' memory when the size is unchanged.
void ensureSize(raster::Surface& s, int w, int h);

// Writes `color` premultiplied by each pixel's alpha of `from` into `to` (the same size; they may
// be the same picture).
void tintByAlpha(raster::ConstSurfaceView from, raster::SurfaceView to, raster::Rgb8 color);

struct RenderScratch {
    raster::Path path;
    ReusableCanvas grainCanvas;
    ReusableCanvas bandCanvas;
    ReusableCanvas maskCanvas;
    std::vector<DabPoint> places;
    std::vector<StrokePoint> scratchPoints;
    raster::Surface tintedStamp;
    raster::Rgb8 tintedColor;
    const raster::Surface* tintedFrom = nullptr;
    raster::Surface mask;
    raster::Surface grainLayer;
    raster::Surface smearSource;
    raster::Surface bands;
    raster::Surface stamp;
    raster::Surface procedural;
    double proceduralKey[2] = {-1, -1};
    SoftDiscCache softDiscs;

    // The grain a stroke draws with: the brush's photo, else its procedural grain, else none.
    const raster::Surface* grainSource(const ResolvedBrushSettings& s, BrushImages images);
    const raster::Surface& proceduralFor(const BrushDefinition& d);
    // The stamp image in one colour (its alpha kept), cached for the last image and colour.
    const raster::Surface& tinted(const raster::Surface& image, raster::Rgb8 color);
};

}  // namespace quillmoth::brush
