#pragma once

#include <cstdint>

#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster::detail {

// What lies beyond an image's edges when sampling it.
enum class Wrap {
    clamp,   // the edge pixels continue (an image's outline is anti-aliased separately)
    repeat,  // the image tiles the plane
    none,    // transparent beyond the edges
};

// Reads an image's premultiplied colours at target pixel centres.
class ImageSampler {
  public:
    ImageSampler(ConstSurfaceView image, const Transform& target_to_image, Sampling sampling,
                 Wrap wrap = Wrap::clamp);

    // Colours for pixels x..x+count-1 of row y; pixels whose coverage is 0 are left undefined.
    void sample_row(int x, int y, int count, const std::uint8_t* coverage, std::uint8_t* out) const;

  private:
    int wrap_x(int x) const;
    int wrap_y(int y) const;
    const std::uint8_t* texel(int x, int y) const;
    ConstSurfaceView image_;
    Transform inverse_;
    Sampling sampling_;
    Wrap wrap_;
};

}  // namespace quillmoth::raster::detail
