#pragma once

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster::detail {

// Shrinks an image by the factors fx, fy (each in (0, 1]) by averaging, for every output pixel,
// exactly the source area it covers. The result is ceil(w·fx) × ceil(h·fy); a last partial
// pixel averages only the part of the source it covers.
Surface area_reduce(ConstSurfaceView image, double fx, double fy);

}  // namespace quillmoth::raster::detail
