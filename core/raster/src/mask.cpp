/*
 * Builds 8-bit masks over a pixel rectangle, either by filling a path through the coverage
 * rasterizer or by multiplying two masks where they overlap. Rows are addressed by absolute y,
 * while bytes within a row count from the left edge of that mask's bounds.
 */
#include "quillmoth/raster/mask.hpp"

#include "blend_pixel.hpp"
#include "coverage_rasterizer.hpp"
#include "fill_path.hpp"
#include "flatten.hpp"

namespace quillmoth::raster {

Mask::Mask(PixelRect bounds, std::uint8_t value)
    : bounds_(bounds.empty() ? PixelRect{} : bounds),
      values_(static_cast<std::size_t>(bounds_.width) * static_cast<std::size_t>(bounds_.height),
              value) {}

Mask Mask::intersected(const Mask& other) const {
    Mask out(intersect(bounds_, other.bounds_));
    const PixelRect b = out.bounds();
    for (int y = b.y; y < b.bottom(); ++y) {
        // Each input is rebased to its own left edge: an overlap starting at x = 10 in a mask
        // starting at x = 4 begins at byte 6.
        const std::uint8_t* p = row(y) + (b.x - bounds_.x);
        const std::uint8_t* q = other.row(y) + (b.x - other.bounds_.x);
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < b.width; ++x) {
            // The product treats 255 as one: 255 keeps the other value, 0 clears it, and 128 with
            // 128 gives 64.
            o[x] = static_cast<std::uint8_t>(detail::div255(std::uint32_t{p[x]} * q[x]));
        }
    }
    return out;
}

Mask coverage_mask(const Path& path, FillRule rule, const Transform& transform, PixelRect area) {
    detail::CoverageRasterizer rasterizer;
    detail::FlatPath flat;
    rasterizer.reset(area);
    detail::add_fill_path(rasterizer, flat, path, transform);
    Mask mask(area);
    rasterizer.sweep(rule, [&](int y, int x, const std::uint8_t* cov, int count) {
        std::copy(cov, cov + count, mask.row(y) + (x - area.x));
    });
    return mask;
}

}  // namespace quillmoth::raster
