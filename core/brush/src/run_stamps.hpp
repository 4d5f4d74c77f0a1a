#pragma once

// The one-stamp modes: a run of points drawn as one mask (its continuous pieces in white) filled
// at once, either with a moving grain (continuous grain) or in one colour (size taper).
#include <optional>
#include <span>

#include "render_scratch.hpp"

namespace quillmoth::brush {

// The continuous grain mode for the run from point `first` on.
void drawContinuousGrain(RenderScratch& scratch, raster::Canvas& c, raster::Canvas* tint,
                         const ResolvedBrushSettings& s, std::span<const StrokePoint> points,
                         std::size_t first, const raster::Surface& grain,
                         const std::optional<raster::Point>& grainOffset,
                         const std::optional<raster::Point>& strokeColorSeed, bool withTaper);

// The size taper mode for a whole stroke.
void drawSizeTaper(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                   std::span<const StrokePoint> points,
                   const std::optional<raster::Point>& strokeColorSeed);

}  // namespace quillmoth::brush
