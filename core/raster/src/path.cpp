/*
 * Records a path as a list of verbs with a separate list of points, and reduces arcs, ellipses and
 * rounded corners to cubic curves. The basic verbs also maintain the subpath start and the current
 * point, which later calls continue from; without a current point, a drawing verb first makes a
 * move. The round shapes compute a starting direction, a step and a handle length, bring the
 * current point to the arc's start, and let unit_arc append the pieces through a transform.
 */
#include "quillmoth/raster/path.hpp"

#include <algorithm>
#include <cmath>

#include "exact_math.hpp"
#include "point_math.hpp"

namespace quillmoth::raster {
namespace {

constexpr double kTwoPi = 2 * exact::kPi;
constexpr double kMaxPieceAngle = exact::kPi / 4;

using detail::operator+;
using detail::operator-;
using detail::operator*;
using detail::cross;
using detail::dot_product;
using detail::length;

// The angle a 2D canvas sweeps from start to end in the given direction.
double sweep_angle(double start, double end, bool counter_clockwise) {
    // Full turns are tested before fmod, which would reduce a sweep of exactly 2π to 0 and make
    // the circle vanish.
    if (!counter_clockwise && end - start >= kTwoPi) return kTwoPi;
    if (counter_clockwise && start - end >= kTwoPi) return -kTwoPi;
    double sweep = std::fmod(end - start, kTwoPi);
    if (!counter_clockwise) {
        // The remainder takes the sign of end - start, so a clockwise sweep from 0 to -π/2 arrives
        // as -π/2 and becomes 3π/2.
        if (sweep < 0) sweep += kTwoPi;
    } else {
        if (sweep > 0) sweep -= kTwoPi;
    }
    return sweep;
}

// cos and sin of half an angle given by its cos and sin (angle in [0, π)).
void halve(double& c, double& s) {
    const double ch = std::sqrt((1 + c) / 2);
    // Uses sin(a/2) = sin(a) / (2·cos(a/2)). The divisor stays above zero because the angle is
    // below π.
    s = s / (2 * ch);
    c = ch;
}

}  // namespace

Path& Path::move_to(Point p) {
    verbs_.push_back(Verb::move);
    points_.push_back(p);
    start_ = current_ = p;
    has_current_ = true;
    return *this;
}

void Path::connect_to(Point p) {
    if (has_current_) {
        line_to(p);
    } else {
        move_to(p);
    }
}

Path& Path::line_to(Point p) {
    if (!has_current_) return move_to(p);
    verbs_.push_back(Verb::line);
    points_.push_back(p);
    current_ = p;
    return *this;
}

Path& Path::quad_to(Point control, Point end) {
    // With no current point the curve starts at its own first control point.
    if (!has_current_) move_to(control);
    verbs_.push_back(Verb::quad);
    points_.push_back(control);
    points_.push_back(end);
    current_ = end;
    return *this;
}

Path& Path::cubic_to(Point control1, Point control2, Point end) {
    if (!has_current_) move_to(control1);
    verbs_.push_back(Verb::cubic);
    points_.push_back(control1);
    points_.push_back(control2);
    points_.push_back(end);
    current_ = end;
    return *this;
}

Path& Path::close() {
    // A second close in a row adds nothing. After closing, has_current_ stays true, so a following
    // line_to continues from the subpath's start without a new move verb.
    if (has_current_ && !verbs_.empty() && verbs_.back() != Verb::close) {
        verbs_.push_back(Verb::close);
        current_ = start_;
    }
    return *this;
}

// Appends cubics along the unit circle, mapped through m. The current point must already be m
// applied to (c0, s0), since only later points are added. Each end comes from rotating the
// previous one by the step with the angle-sum formulas, so no trigonometric call is needed per
// piece. k is the handle length along the tangent, 4/3·tan(step/4), and must carry the sign of the
// step.
void Path::unit_arc(const Transform& m, double c0, double s0, double step_cos, double step_sin,
                    double k, int pieces) {
    for (int i = 0; i < pieces; ++i) {
        const double c1 = c0 * step_cos - s0 * step_sin;
        const double s1 = s0 * step_cos + c0 * step_sin;
        cubic_to(m.apply({c0 - k * s0, s0 + k * c0}), m.apply({c1 + k * s1, s1 - k * c1}),
                 m.apply({c1, s1}));
        c0 = c1;
        s0 = s1;
    }
}

Path& Path::arc(Point center, double radius, double start, double end, bool counter_clockwise) {
    return ellipse(center, radius, radius, 0, start, end, counter_clockwise);
}

Path& Path::ellipse(Point center, double rx, double ry, double rotation, double start, double end,
                    bool counter_clockwise) {
    // The comparison is negated so that not-a-number radii are rejected along with negative ones.
    if (!(rx >= 0 && ry >= 0) || !std::isfinite(start) || !std::isfinite(end)) return *this;
    const Transform m = Transform::scaling(rx, ry)
                            .then(Transform::rotation(rotation))
                            .then(Transform::translation(center.x, center.y));
    const double sweep = sweep_angle(start, end, counter_clockwise);
    const auto [s0, c0] = exact::sin_cos(start);
    // Joins an existing subpath with a line, or starts a new one. This happens even for a zero
    // sweep, which then adds no curve.
    connect_to(m.apply({c0, s0}));
    if (sweep == 0) return *this;
    // Pieces span at most π/4, apart from the tiny tolerance, which keeps rounding from adding
    // one: a half turn computed as 4.0000000001 pieces still gives 4. The lower bound of 1 covers
    // sweeps so small that the tolerance would give 0.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kMaxPieceAngle - 1e-9)));
    const double step = sweep / pieces;
    const auto [step_sin, step_cos] = exact::sin_cos(step);
    const auto [quarter_sin, quarter_cos] = exact::sin_cos(step / 4);
    unit_arc(m, c0, s0, step_cos, step_sin, 4.0 / 3.0 * quarter_sin / quarter_cos, pieces);
    return *this;
}

Path& Path::add_ellipse(Point center, double rx, double ry) {
    if (!(rx >= 0 && ry >= 0)) return *this;
    move_to({center.x + rx, center.y});
    const Transform m = Transform{rx, 0, 0, ry, center.x, center.y};
    const auto [step_sin, step_cos] = exact::sin_cos(kMaxPieceAngle);
    const auto [quarter_sin, quarter_cos] = exact::sin_cos(kMaxPieceAngle / 4);
    unit_arc(m, 1, 0, step_cos, step_sin, 4.0 / 3.0 * quarter_sin / quarter_cos, 8);
    return close();
}

Path& Path::arc_to(Point p1, Point p2, double radius) {
    if (!has_current_) move_to(p1);
    const Point p0 = current_;
    const Point a = p0 - p1;
    const Point b = p2 - p1;
    const double la = length(a);
    const double lb = length(b);
    if (!(radius > 0) || la == 0 || lb == 0) return line_to(p1);
    const Point u = a * (1 / la);
    const Point v = b * (1 / lb);
    // Rounding can push the dot product of unit vectors just past ±1, which would put a negative
    // number under the square roots below.
    const double cos_corner = std::clamp(dot_product(u, v), -1.0, 1.0);
    const double turn = cross(u, v);
    // Points on one line have no corner to round, and tan_half would approach zero or infinity.
    if (std::fabs(turn) < 1e-12 || cos_corner <= -1.0 + 1e-12 || cos_corner >= 1.0 - 1e-12) {
        return line_to(p1);
    }
    // Half the corner angle: the tangent points lie r / tan(half) from the corner.
    const double tan_half = std::sqrt((1 - cos_corner) / (1 + cos_corner));
    const double sin_half = std::sqrt((1 - cos_corner) / 2);
    // For a right angle and radius 10, tan_half is 1 and sin_half about 0.707, so the tangent
    // points lie 10 from the corner and the centre about 14.14 along the bisector.
    const Point t0 = p1 + u * (radius / tan_half);
    const Point t1 = p1 + v * (radius / tan_half);
    const Point bisector = u + v;
    const Point center = p1 + bisector * (radius / sin_half / length(bisector));
    line_to(t0);
    // The arc turns by π minus the corner angle; four pieces of a quarter of it each.
    double c = -cos_corner;
    // sin(π - a) equals sin(a), so only the cosine changes sign for the turning angle.
    double s = std::fabs(turn);
    // Two halvings give the step of one piece, and two more give the quarter step that the handle
    // length needs. A right-angle corner goes from 90° to 22.5°, then to 5.625°.
    halve(c, s);
    halve(c, s);
    double kc = c;
    double ks = s;
    halve(kc, ks);
    halve(kc, ks);
    const Point start = (t0 - center) * (1 / radius);
    // The halved angles carry no sign, so the side on which t1 lies from t0 decides the direction
    // for both the step and the handles.
    const double direction = cross(t0 - center, t1 - center) >= 0 ? 1.0 : -1.0;
    const Transform m{radius, 0, 0, radius, center.x, center.y};
    unit_arc(m, start.x, start.y, c, direction * s, direction * 4.0 / 3.0 * ks / kc, 4);
    return *this;
}

Path& Path::rect(Rect r) {
    move_to({r.x0, r.y0});
    line_to({r.x1, r.y0});
    line_to({r.x1, r.y1});
    line_to({r.x0, r.y1});
    return close();
}

Path& Path::round_rect(Rect r, double radius) {
    const double x0 = std::min(r.x0, r.x1);
    const double x1 = std::max(r.x0, r.x1);
    const double y0 = std::min(r.y0, r.y1);
    const double y1 = std::max(r.y0, r.y1);
    double rad = std::max(0.0, radius);
    // Radii that do not fit are scaled down together, as a 2D canvas does.
    rad = std::min({rad, (x1 - x0) / 2, (y1 - y0) / 2});
    // Ordered corners are passed on, so the plain rectangle runs in the same direction as the
    // rounded one even if r was given reversed.
    if (!(rad > 0)) return rect({x0, y0, x1, y1});
    const exact::SinCos step = exact::sin_cos(kMaxPieceAngle);
    const exact::SinCos quarter = exact::sin_cos(kMaxPieceAngle / 4);
    const double k = 4.0 / 3.0 * quarter.sin / quarter.cos;
    // Draws a quarter turn as two π/4 pieces from the direction (c0, s0). The line before each
    // call must end exactly where that corner begins.
    const auto corner = [&](double cx, double cy, double c0, double s0) {
        unit_arc(Transform{rad, 0, 0, rad, cx, cy}, c0, s0, step.cos, step.sin, k, 2);
    };
    move_to({x0 + rad, y0});
    line_to({x1 - rad, y0});
    corner(x1 - rad, y0 + rad, 0, -1);
    line_to({x1, y1 - rad});
    corner(x1 - rad, y1 - rad, 1, 0);
    line_to({x0 + rad, y1});
    corner(x0 + rad, y1 - rad, 0, 1);
    line_to({x0, y0 + rad});
    corner(x0 + rad, y0 + rad, -1, 0);
    return close();
}

Path& Path::add_path(const Path& other, const Transform& transform) {
    const auto pts = other.points();
    std::size_t i = 0;
    // Replays the verbs through the public methods, so this path's start and current point stay
    // right. The index advances by the points each verb owns: one for move and line, two for quad,
    // three for cubic, none for close.
    for (const Verb verb : other.verbs()) {
        switch (verb) {
            case Verb::move:
                move_to(transform.apply(pts[i++]));
                break;
            case Verb::line:
                line_to(transform.apply(pts[i++]));
                break;
            case Verb::quad:
                quad_to(transform.apply(pts[i]), transform.apply(pts[i + 1]));
                i += 2;
                break;
            case Verb::cubic:
                cubic_to(transform.apply(pts[i]), transform.apply(pts[i + 1]),
                         transform.apply(pts[i + 2]));
                i += 3;
                break;
            case Verb::close:
                close();
                break;
        }
    }
    return *this;
}

Path Path::transformed(const Transform& transform) const {
    Path out;
    out.add_path(*this, transform);
    return out;
}

// start_ and current_ keep old values, which is harmless because has_current_ is false until the
// next move sets both.
void Path::clear() {
    verbs_.clear();
    points_.clear();
    has_current_ = false;
}

// Control points are included, so the box contains the curves but can be larger than they are. An
// empty path gives a default Rect.
Rect Path::bounds() const {
    if (points_.empty()) return {};
    Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const Point& p : points_) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

}  // namespace quillmoth::raster
