#pragma once

// A paint's shader prepared for one drawing call in target pixel space.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "image_sampler.hpp"
#include "quillmoth/raster/paint.hpp"

namespace quillmoth::raster::detail {

class ShaderContext {
  public:
    // `local_to_target` maps the paint's local coordinates to target pixels.
    ShaderContext(const Shader& shader, const Transform& local_to_target);
    // An image drawn through its own transform; shrinking by more than two area-averages first.
    ShaderContext(ConstSurfaceView image, const Transform& image_to_target, Sampling sampling,
                  Wrap wrap);

    // A single colour (premultiplied) for the whole call; nothing when colours vary.
    std::optional<Rgba8> solid() const { return solid_; }
    // Whether the shader yields nothing at all (a gradient without stops, say).
    bool paints_nothing() const { return nothing_; }

    // Premultiplied colours for pixels x..x+count-1 of row y; pixels with coverage 0 may be
    // left undefined.
    void shade_row(int x, int y, int count, const std::uint8_t* coverage, std::uint8_t* out) const;

  private:
    void prepare_gradient(const RadialGradient& g, const Transform& local_to_target);
    void prepare_image(ConstSurfaceView image, const Transform& image_to_target, Sampling sampling,
                       Wrap wrap);

    std::optional<Rgba8> solid_;
    bool nothing_ = false;
    // Radial gradient
    bool gradient_ = false;
    Transform to_local_;
    Point center_;
    double r0_ = 0;
    double inverse_span_ = 0;
    struct Stop {
        double offset;
        double r, g, b, a;  // premultiplied, 0..255
    };
    std::vector<Stop> stops_;
    Rgba8 color_at(double t) const;
    // Image
    Surface reduced_;
    std::optional<ImageSampler> sampler_;
};

}  // namespace quillmoth::raster::detail
