#pragma once

#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster {

enum class Sampling {
    nearest,  // hard pixels (for pixel-exact copies and previews of pixel art)
    smooth,   // bilinear; shrinking by more than two first averages the covered source area
};

struct ImageOptions {
    BlendMode mode = BlendMode::source_over;
    float alpha = 1.0F;
    Sampling sampling = Sampling::smooth;
};

// Draws `image` onto `target`, mapping image pixel space through `image_to_target`. The image's
// outline is anti-aliased by area coverage; inside it colours are sampled at pixel centres.
void draw_image(SurfaceView target, ConstSurfaceView image, const Transform& image_to_target,
                const ImageOptions& options = {});

// The whole image scaled to width × height (area-averaged when shrinking, bilinear otherwise).
Surface resize_image(ConstSurfaceView image, int width, int height);

}  // namespace quillmoth::raster
