#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster {

// An outline made of subpaths of lines and quadratic and cubic Bézier curves. Arcs, ellipses
// and rounded corners are stored as cubic curves of at most 45° each (radial error below
// 5·10⁻⁶ of the radius, far under a pixel for any document size). A value type; `clear` keeps
// the storage so a path rebuilt for every dab allocates nothing.
class Path {
  public:
    enum class Verb : std::uint8_t { move, line, quad, cubic, close };

    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& quad_to(Point control, Point end);
    Path& cubic_to(Point control1, Point control2, Point end);
    Path& close();

    Path& move_to(double x, double y) { return move_to({x, y}); }
    Path& line_to(double x, double y) { return line_to({x, y}); }

    // A circular arc from angle `start` to `end` (radians, clockwise on screen as y grows
    // downwards; counter-clockwise when asked), joined to the current point by a line. Sweeps of
    // a full turn or more draw the whole circle, as a 2D canvas does.
    Path& arc(Point center, double radius, double start, double end,
              bool counter_clockwise = false);
    // The same on an ellipse with radii rx, ry, turned by `rotation` radians.
    Path& ellipse(Point center, double rx, double ry, double rotation, double start, double end,
                  bool counter_clockwise = false);
    // A corner rounded with a circle of `radius` tangent to the lines current → p1 and p1 → p2
    // (a straight line to p1 when the points are in a line or the radius is 0).
    Path& arc_to(Point p1, Point p2, double radius);
    // Closed subpaths, clockwise on screen from the top-left corner.
    Path& rect(Rect r);
    Path& round_rect(Rect r, double radius);
    // A whole ellipse as its own closed subpath, clockwise on screen from its rightmost point.
    Path& add_ellipse(Point center, double rx, double ry);
    Path& circle(Point center, double radius) { return add_ellipse(center, radius, radius); }
    Path& add_path(const Path& other, const Transform& transform = Transform::identity());

    Path transformed(const Transform& transform) const;
    void clear();

    bool empty() const { return verbs_.empty(); }
    std::span<const Verb> verbs() const { return verbs_; }
    std::span<const Point> points() const { return points_; }
    // The bounds of every point, control points included (a cheap, safe outer bound).
    Rect bounds() const;

  private:
    // Cubic pieces along the unit circle from (c0, s0), each turning by (step_cos, step_sin),
    // mapped through `m`; k is 4/3·tan(step/4).
    void unit_arc(const Transform& m, double c0, double s0, double step_cos, double step_sin,
                  double k, int pieces);
    // A line from the current point, or the start of a subpath when there is none.
    void connect_to(Point p);
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    Point start_{};    // of the current subpath
    Point current_{};  // the last point added
    bool has_current_ = false;
};

}  // namespace quillmoth::raster
