/*
 * Grows a rectangle outward to whole pixels, so x from 1.2 to 3.5 becomes x 1, width 3.
 */
#include "quillmoth/raster/geometry.hpp"

#include <cmath>
#include <limits>

namespace quillmoth::raster {
namespace {

int clamp_to_int(double v) {
    constexpr double kLimit = 1 << 29;
    // Negated so that NaN also lands here, since casting it to int is undefined.
    if (!(v > -kLimit)) return -(1 << 29);
    if (v > kLimit) return 1 << 29;
    return static_cast<int>(v);
}

}  // namespace

PixelRect pixel_bounds(Rect r) {
    if (r.empty()) return {};
    const int x0 = clamp_to_int(std::floor(r.x0));
    const int y0 = clamp_to_int(std::floor(r.y0));
    const int x1 = clamp_to_int(std::ceil(r.x1));
    const int y1 = clamp_to_int(std::ceil(r.y1));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace quillmoth::raster
