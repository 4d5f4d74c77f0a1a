#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmoth::brush {

// Premultiplied source-over of `count` pixels at an opacity (0..1), computed the way the GPU
// blends: source and destination as fractions of 255, source scaled by the opacity, then
// out = source + destination × (1 − source alpha), rounded to the nearest 8-bit value.
// The CPU compositor and the document composite share it, so both show the same pixels.
void blendPremultipliedOver(std::uint8_t* destination, const std::uint8_t* source,
                            std::size_t count, double opacity);

}  // namespace quillmoth::brush
