/*
 * Adds to a path the parts of a quadratic curve that may reach a rectangle, so far-off stretches
 * aren't added. The curve is halved until a piece misses the rectangle and is dropped, or is small
 * enough to be added whole. Both tests use the box around the three control points, which encloses
 * the curve: a piece said to meet the area may still miss it, but a dropped one can't touch it.
 */
#include "quillmoth/engine/strokes/reaching_curve.hpp"

#include <algorithm>
#include <optional>

namespace quillmoth::engine {

namespace {

// Halving a curve of ±10⁶ px down to kWholeCurveMargin takes about 10 steps; the bound only
// keeps coordinates no finite box holds from recursing on.
constexpr int kMaxHalvings = 48;

raster::Rect controlBox(const QuadCurve& c) {
    return {std::min({c.from.x, c.control.x, c.to.x}), std::min({c.from.y, c.control.y, c.to.y}),
            std::max({c.from.x, c.control.x, c.to.x}), std::max({c.from.y, c.control.y, c.to.y})};
}

raster::Point midpoint(raster::Point a, raster::Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

raster::Rect grown(const raster::Rect& r, double by) {
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

class PartCollector {
  public:
    PartCollector(raster::Path& path, const raster::Rect& reach)
        : path_(path), reach_(reach), whole_(grown(reach, kWholeCurveMargin)) {}

    void add(const QuadCurve& c, int depth) {
        if (!curveMeets(c, reach_)) return;
        if (depth == kMaxHalvings || curveInside(c, whole_)) {
            append(c);
            return;
        }
        // Splits the curve at its middle. From (0, 0) by (10, 20) to (20, 0), a is (5, 10), b is
        // (15, 10) and both halves meet at (10, 10).
        const raster::Point a = midpoint(c.from, c.control);
        const raster::Point b = midpoint(c.control, c.to);
        const raster::Point middle = midpoint(a, b);
        // The first half goes first, so pieces are appended in drawing order and append can join
        // neighbours.
        add({c.from, a, middle}, depth + 1);
        add({middle, b, c.to}, depth + 1);
    }

  private:
    void append(const QuadCurve& c) {
        // Halves share their split point exactly, so neighbours join as one line.
        if (!penAt_ || !(*penAt_ == c.from)) path_.move_to(c.from);
        path_.quad_to(c.control, c.to);
        penAt_ = c.to;
    }

    raster::Path& path_;
    raster::Rect reach_;
    raster::Rect whole_;
    // Where the last piece ended; empty until one is added.
    std::optional<raster::Point> penAt_;
};

}  // namespace

bool curveInside(const QuadCurve& curve, const raster::Rect& area) {
    const raster::Rect box = controlBox(curve);
    return box.x0 >= area.x0 && box.y0 >= area.y0 && box.x1 <= area.x1 && box.y1 <= area.y1;
}

bool curveMeets(const QuadCurve& curve, const raster::Rect& area) {
    const raster::Rect box = controlBox(curve);
    // Boxes that share just an edge count as meeting.
    return box.x0 <= area.x1 && box.x1 >= area.x0 && box.y0 <= area.y1 && box.y1 >= area.y0;
}

void appendReachingParts(raster::Path& path, const QuadCurve& curve, const raster::Rect& reach) {
    PartCollector(path, reach).add(curve, 0);
}

}  // namespace quillmoth::engine
