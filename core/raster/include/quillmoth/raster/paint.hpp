#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/filter.hpp"
#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster {

// A colour at a position along a gradient; colours are straight (not premultiplied) and are
// interpolated premultiplied, so a stop fading to transparent does not darken.
struct ColorStop {
    double offset = 0;  // 0..1
    Rgba8 color;
};

// Colours by distance from `center`: the first stop at radius r0, the last at r1, the end
// colours continuing inside and beyond. Positions are in the drawing's local space.
struct RadialGradient {
    Point center;
    double r0 = 0;
    double r1 = 0;
    std::vector<ColorStop> stops;
};

// An image laid over the plane, mapped from image pixels by `transform` (in the drawing's local
// space); it tiles the plane when `repeat` is set, else is transparent outside its area. The
// image must outlive the drawing calls that use it.
struct ImagePattern {
    ConstSurfaceView image;
    Transform transform;
    bool repeat = true;
    Sampling sampling = Sampling::smooth;
};

// Where the colour of a fill or stroke comes from: one straight colour, a gradient or an image.
using Shader = std::variant<Rgba8, RadialGradient, ImagePattern>;

// Everything about how a drawing call puts colour on the target besides its geometry.
struct Paint {
    Shader shader = Rgba8{0, 0, 0, 255};
    float alpha = 1.0F;  // global alpha, 0..1
    BlendMode mode = BlendMode::source_over;
    Filter filter;  // applied to what the call draws before it is composited

    static Paint solid(Rgb8 color, float alpha = 1.0F) {
        return {Rgba8{color.r, color.g, color.b, 255}, alpha, BlendMode::source_over, {}};
    }
    static Paint solid(Rgba8 straight_color, float alpha = 1.0F) {
        return {straight_color, alpha, BlendMode::source_over, {}};
    }
    static Paint radial(RadialGradient gradient, float alpha = 1.0F) {
        return {std::move(gradient), alpha, BlendMode::source_over, {}};
    }
    static Paint pattern(ImagePattern pattern, float alpha = 1.0F) {
        return {pattern, alpha, BlendMode::source_over, {}};
    }
    Paint& with_mode(BlendMode m) {
        mode = m;
        return *this;
    }
    Paint& with_alpha(float a) {
        alpha = a;
        return *this;
    }
    Paint& with_filter(Filter f) {
        filter = std::move(f);
        return *this;
    }
};

}  // namespace quillmoth::raster
