#pragma once

#include <cstdint>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

// A fixed drawing (for checking that builds agree) that touches every drawing path of the library
// (fills, curves, strokes, clips, gradients, patterns, transformed and shrunken images, filters,
// every operator). Both builds must produce it bit for bit.
Surface draw_reference_scene();

// The scene encoded as PNG, and as JPEG at quality 0.8, for comparing builds byte for byte.
std::vector<std::uint8_t> reference_scene_png();
std::vector<std::uint8_t> reference_scene_jpeg();

}  // namespace quillmoth::raster
