#pragma once

// Grain stamps: a dab's (or a run's) white mask in `scratch.mask`, filled with the stroke colour,
// multiplied by the grain placed for the stamp (moving with the stroke or fixed on the canvas),
// then drawn at once.
#include <optional>

#include "dab_values.hpp"
#include "render_scratch.hpp"

namespace quillmoth::brush {

// Draws the mask of one dab's tip into `scratch.mask`, a square around the dab; returns the
// square's origin on the canvas.
raster::Point dabMask(RenderScratch& scratch, const ResolvedBrushSettings& s, const Dab& dab,
                      const raster::Surface* stampImage);

// Draws the grain stamp whose mask is in `scratch.mask` with its top-left corner at `origin`.
// With a `tint` canvas, the stamp goes there and is cut out of `c`.
void drawGrainStamp(RenderScratch& scratch, raster::Canvas& c, raster::Canvas* tint,
                    const ResolvedBrushSettings& s, const Dab& dab, const raster::Surface& grain,
                    raster::Point origin, const std::optional<raster::Point>& offset,
                    bool texturized);

}  // namespace quillmoth::brush
