#pragma once

// Row kernels: the only place pixels are blended, so every drawing operation shares one exact
// set of formulas.
#include <cstdint>

#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::raster::detail {

// Blends `count` premultiplied source pixels onto the target row; the source is first scaled by
// `alpha8` (255 leaves it unchanged).
void blend_row(BlendMode mode, std::uint8_t* dst, const std::uint8_t* src, std::uint32_t alpha8,
               int count);

// The source is one premultiplied colour scaled by a coverage value per pixel (no coverage array
// means full coverage everywhere).
void blend_color_row(BlendMode mode, std::uint8_t* dst, Rgba8 color, const std::uint8_t* coverage,
                     int count);

// The source is a premultiplied row scaled by a coverage value per pixel.
void blend_covered_row(BlendMode mode, std::uint8_t* dst, const std::uint8_t* src,
                       const std::uint8_t* coverage, int count);

// What a transparent source does to the target (clears it for the modes of
// `affects_outside_source`, nothing otherwise).
void blend_transparent_row(BlendMode mode, std::uint8_t* dst, int count);

// dst = before + (dst − before) × mask / 255: a clip's soft edge, applied after blending.
void lerp_row(std::uint8_t* dst, const std::uint8_t* before, const std::uint8_t* mask, int count);

}  // namespace quillmoth::raster::detail
