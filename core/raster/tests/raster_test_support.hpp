#pragma once

#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::raster::testing {

// Sum of the alpha channel in units of whole pixels.
inline double covered_area(const Surface& s) {
    double total = 0;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) total += s.pixel(x, y).a;
    }
    return total / 255.0;
}

// The coverage of a path alone: opaque white on a transparent surface.
inline Surface fill_coverage(const Path& path, int width, int height,
                             FillRule rule = FillRule::nonzero) {
    Surface s(width, height);
    Canvas(s.view()).fill(path, Paint::solid(Rgb8{255, 255, 255}), rule);
    return s;
}

inline Surface stroke_coverage(const Path& path, const StrokeStyle& style, int width, int height) {
    Surface s(width, height);
    Canvas(s.view()).stroke(path, style, Paint::solid(Rgb8{255, 255, 255}));
    return s;
}

}  // namespace quillmoth::raster::testing
