#pragma once

#include <span>

#include "render_scratch.hpp"

namespace quillmoth::brush {

// The pencil's pieces from point `first` on, darkened into `target`; returns where they reach.
raster::PixelRect drawPencilMarks(RenderScratch& scratch, raster::Canvas& target,
                                  std::span<const StrokePoint> points,
                                  const ResolvedBrushSettings& pencil, std::size_t first);

}  // namespace quillmoth::brush
