#pragma once

namespace quillmoth::raster {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// How a path is outlined. A zero-length segment draws a dot with round and square caps.
struct StrokeStyle {
    double width = 1.0;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miter_limit = 10.0;  // longest miter, in line widths, before it is bevelled
};

}  // namespace quillmoth::raster
