/*
 * Blends a source image onto a target at a whole-pixel offset, row by row, also treating the area
 * around the image as transparent source for modes that need it.
 */
#include "quillmoth/raster/composite.hpp"

#include <cmath>

#include "blend_rows.hpp"
#include "paint_alpha.hpp"

namespace quillmoth::raster {

void composite(SurfaceView target, ConstSurfaceView source, int x, int y,
               const CompositeOptions& options) {
    const std::uint32_t alpha8 = detail::alpha_to_8bit(options.alpha);
    const PixelRect placed{x, y, source.width(), source.height()};
    const PixelRect inside = intersect(placed, target.bounds());
    const bool outside_too = affects_outside_source(options.mode);
    for (int ty = 0; ty < target.height(); ++ty) {
        std::uint8_t* row = target.row(ty);
        if (ty < inside.y || ty >= inside.bottom()) {
            if (outside_too) detail::blend_transparent_row(options.mode, row, target.width());
            continue;
        }
        if (outside_too) {
            // The strips left and right of the image get the transparent treatment.
            detail::blend_transparent_row(options.mode, row, inside.x);
            detail::blend_transparent_row(options.mode, row + 4 * inside.right(),
                                          target.width() - inside.right());
        }
        // Skips the cut-off part of the source: at x = -3, inside.x is 0 and reading starts at
        // source pixel 3.
        detail::blend_row(options.mode, row + 4 * static_cast<std::ptrdiff_t>(inside.x),
                          source.row(ty - y) + 4 * static_cast<std::ptrdiff_t>(inside.x - x),
                          alpha8, inside.width);
    }
}

}  // namespace quillmoth::raster
