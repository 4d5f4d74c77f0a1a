#pragma once

#include <functional>

#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// Whether the centre of a pixel lies inside the drawing selection.
using PixelCentreTest = std::function<bool(double x, double y)>;

// Floods the region around (startX, startY) with `color` at full alpha, in place. The region rule
// is tuned for line art: it spreads through paper, light colours and anti-aliased fringes, stops
// at dark or strongly coloured ink, then grows up to eight pixels into the fringe along the ink.
// On a non-background layer whose seed is mostly transparent it fills the connected transparent
// area instead. Pixels are judged by their straight (unpremultiplied) channels. Without
// `insideSelection` every pixel may be filled; with it, only pixels whose centre it accepts.
// A start outside the surface fills nothing.
void floodFill(raster::SurfaceView surface, int startX, int startY, bool isBackground,
               raster::Rgb8 color, const PixelCentreTest& insideSelection = {});

}  // namespace quillmoth::engine
