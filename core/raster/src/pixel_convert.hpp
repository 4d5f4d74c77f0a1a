#pragma once

// Whole rows between straight and premultiplied RGBA8, with the exact rounding of pixel.hpp.
#include <cstdint>

namespace quillmoth::raster::detail {

void premultiply_row(std::uint8_t* rgba, int count);
void premultiply_row(const std::uint8_t* straight, std::uint8_t* out, int count);
void unpremultiply_row(const std::uint8_t* premultiplied, std::uint8_t* straight, int count);

}  // namespace quillmoth::raster::detail
