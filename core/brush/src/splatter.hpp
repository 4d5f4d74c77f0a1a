#pragma once

#include <cstdint>

#include "dab_values.hpp"
#include "render_scratch.hpp"

namespace quillmoth::brush {

// A splatter dab: drops flung around the place and a core blob under them, seeded by the stroke
// and the place so that every frame repeats them.
void drawSplatter(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                  const Dab& dab, std::uint32_t strokeSeed);

}  // namespace quillmoth::brush
