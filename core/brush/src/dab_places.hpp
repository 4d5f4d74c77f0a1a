#pragma once

// The dab mode: a stamp (or several, in rows and counts) at every dab place along the path.
#include <cstdint>
#include <optional>

#include "render_scratch.hpp"

namespace quillmoth::brush {

// Builds and draws every stamp at `scratch.places`, given the place before them and the
// segment's direction for tangents. Places outside `drawn` are skipped.
void drawPlaces(RenderScratch& scratch, raster::Canvas& c, raster::Canvas* tint,
                const ResolvedBrushSettings& s, BrushImages images, const raster::Rect& drawn,
                const std::optional<DabPoint>& before, const std::optional<raster::Point>& segment,
                const std::optional<raster::Point>& strokeColorSeed,
                const std::optional<raster::Point>& grainOffset, std::uint32_t strokeSeed,
                bool withTaper);

}  // namespace quillmoth::brush
