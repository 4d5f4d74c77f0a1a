#pragma once

// Outlines of stroked polylines as closed polygons that fill (non-zero) to the stroke's area.
#include <vector>

#include "flatten.hpp"
#include "quillmoth/raster/stroke_style.hpp"

namespace quillmoth::raster::detail {

class PolygonSink {
  public:
    virtual ~PolygonSink() = default;
    // One closed polygon; the last point joins the first.
    virtual void polygon(const std::vector<Point>& points) = 0;
};

class Stroker {
  public:
    // `tolerance` bounds how far round caps and joins stray from true circles (in the units of
    // the polyline).
    Stroker() = default;
    Stroker(const StrokeStyle& style, double tolerance) { reset(style, tolerance); }
    // Sets the style for later strokes, keeping the buffers.
    void reset(const StrokeStyle& style, double tolerance);

    void stroke(const FlatPath& path, PolygonSink& sink);
    // One open polyline, as the fast path for single segments uses it.
    void stroke_open(const Point* points, std::size_t count, bool has_segments, PolygonSink& sink);

  private:
    void offset_side(const std::vector<Point>& pts, bool closed);
    void join(Point pivot, Point n0, Point n1, Point d0, Point d1);
    void cap(Point end, Point normal, Point direction);
    void round_from_to(Point center, Point from, Point to, double direction);
    void dot(Point center, PolygonSink& sink);

    StrokeStyle style_;
    double half_ = 0;
    double step_angle_ = 0.785398;  // of round caps and joins
    double step_cos_ = 1;
    double step_sin_ = 0;
    std::vector<Point> clean_;
    std::vector<Point> reversed_;
    std::vector<Point> out_;
};

}  // namespace quillmoth::raster::detail
