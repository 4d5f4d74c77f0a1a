#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillmoth/raster/fill_rule.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster {

// 8-bit coverage (0 = outside, 255 = inside) over a rectangle of target pixels; everything
// outside the rectangle is uncovered. Clips are masks; tools use them as selections.
class Mask {
  public:
    Mask() = default;
    // An all-zero mask over `bounds`, or all-`value`.
    explicit Mask(PixelRect bounds, std::uint8_t value = 0);

    PixelRect bounds() const { return bounds_; }
    bool empty() const { return bounds_.empty(); }
    std::uint8_t at(int x, int y) const {
        return bounds_.contains(x, y) ? *(row(y) + (x - bounds_.x)) : std::uint8_t{0};
    }
    // Row y (a target row inside the bounds), starting at column bounds().x.
    const std::uint8_t* row(int y) const {
        return values_.data() +
               static_cast<std::size_t>(y - bounds_.y) * static_cast<std::size_t>(bounds_.width);
    }
    std::uint8_t* row(int y) {
        return values_.data() +
               static_cast<std::size_t>(y - bounds_.y) * static_cast<std::size_t>(bounds_.width);
    }
    std::span<const std::uint8_t> values() const { return values_; }

    // Coverage both masks share (the product of the two), over the overlap of their bounds.
    Mask intersected(const Mask& other) const;

    friend bool operator==(const Mask&, const Mask&) = default;

  private:
    PixelRect bounds_{};
    std::vector<std::uint8_t> values_;
};

// The anti-aliased coverage of a path mapped through `transform`, computed inside `area` only.
Mask coverage_mask(const Path& path, FillRule rule, const Transform& transform, PixelRect area);

}  // namespace quillmoth::raster
