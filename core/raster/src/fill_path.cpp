/*
 * Turns paths into closed loops of edges for a coverage rasterizer. Fills are flattened after
 * mapping, so their tolerance applies in device space. Strokes are flattened and outlined in path
 * space, and a sink maps the resulting polygons as the stroker emits them, so an uneven transform
 * distorts the pen as well.
 */
#include "fill_path.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::raster::detail {
namespace {

class RasterizerSink final : public PolygonSink {
  public:
    RasterizerSink(CoverageRasterizer& r, const Transform& t)
        : rasterizer_(r), transform_(t), identity_(t == Transform::identity()) {}
    void polygon(const std::vector<Point>& points) override {
        if (points.size() < 2) return;
        // Starting from the last point emits the closing edge first: A, B, C gives CA, AB, BC.
        Point prev = map(points.back());
        for (const Point& p : points) {
            const Point q = map(p);
            rasterizer_.add_line(prev, q);
            prev = q;
        }
    }

  private:
    Point map(Point p) const { return identity_ ? p : transform_.apply(p); }
    CoverageRasterizer& rasterizer_;
    const Transform& transform_;
    bool identity_;
};

}  // namespace

void add_fill_path(CoverageRasterizer& rasterizer, FlatPath& flat, const Path& path,
                   const Transform& transform) {
    flatten(path, transform, kFlatTolerance, flat);
    for (const Subpath& s : flat.subpaths) {
        if (s.count < 2) continue;
        const Point* p = flat.points.data() + s.first;
        for (std::uint32_t i = 1; i < s.count; ++i) rasterizer.add_line(p[i - 1], p[i]);
        rasterizer.add_line(p[s.count - 1], p[0]);
    }
}

void add_stroke_path(CoverageRasterizer& rasterizer, FlatPath& flat, Stroker& stroker,
                     const Path& path, const StrokeStyle& style, const Transform& transform) {
    const double scale = transform.max_scale();
    if (!(scale > 0) || !(style.width > 0) || !std::isfinite(style.width)) return;
    // Mapping enlarges errors by up to scale, so a scale of 4 needs 0.0025 here to stay within
    // 0.01 on the device.
    const double tolerance = kFlatTolerance / scale;
    flatten(path, Transform::identity(), tolerance, flat);
    stroker.reset(style, tolerance);
    RasterizerSink sink(rasterizer, transform);
    stroker.stroke(flat, sink);
}

double stroke_reach(const StrokeStyle& style) {
    const double half = std::max(0.0, style.width) / 2;
    double factor = style.cap == LineCap::square ? std::sqrt(2.0) : 1.0;
    // A miter tip may reach miter_limit half widths: width 10 with limit 4 gives 5 * 4 + 1 = 21.
    if (style.join == LineJoin::miter) factor = std::max(factor, style.miter_limit);
    return half * factor + 1;
}

}  // namespace quillmoth::raster::detail
