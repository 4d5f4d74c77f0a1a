#pragma once

#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

struct CompositeOptions {
    BlendMode mode = BlendMode::source_over;
    float alpha = 1.0F;  // global alpha, 0..1, applied to the source first
};

// Composites `source` onto `target` with its top-left corner at (x, y). For the modes of
// `affects_outside_source` the rest of the target is treated as under a transparent source.
void composite(SurfaceView target, ConstSurfaceView source, int x, int y,
               const CompositeOptions& options = {});

}  // namespace quillmoth::raster
