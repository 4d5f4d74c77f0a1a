#pragma once

#include <cmath>
#include <cstdint>

namespace quillmoth::raster::detail {

// A global alpha as the 8-bit factor the row kernels take; not-a-number counts as 0.
inline std::uint32_t alpha_to_8bit(float alpha) {
    if (!(alpha > 0.0F)) return 0;
    if (alpha >= 1.0F) return 255;
    return static_cast<std::uint32_t>(std::lround(alpha * 255.0F));
}

}  // namespace quillmoth::raster::detail
