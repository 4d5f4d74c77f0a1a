#pragma once

#include "dab_values.hpp"
#include "render_scratch.hpp"

namespace quillmoth::brush {

// One dab of the tip (or the stamp image) in its colour, with its blur and edge ring.
void drawPlainDab(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                  const Dab& dab, const raster::Surface* stampImage);

}  // namespace quillmoth::brush
