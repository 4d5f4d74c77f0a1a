#include "stroker.hpp"

#include <algorithm>
#include <cmath>

#include "exact_math.hpp"
#include "point_math.hpp"

namespace quillmoth::raster::detail {
namespace {

Point unit(Point a) {
    const double l = std::sqrt(dot_product(a, a));
    return {a.x / l, a.y / l};
}

// The side normal of a direction (a quarter turn, clockwise on screen).
Point normal_of(Point d) {
    return {-d.y, d.x};
}

Point rotate(Point v, double c, double s) {
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void Stroker::reset(const StrokeStyle& style, double tolerance) {
    style_ = style;
    half_ = std::max(0.0, style.width) / 2;
    if (half_ > 0) {
        // The chord of an arc of angle δ strays r(1 − cos(δ/2)); choose δ for the tolerance.
        const double ratio = std::min(1.0, tolerance / half_);
        step_angle_ = std::min(std::max(2 * std::sqrt(2 * ratio), 1e-3), exact::kPi / 4);
        const auto sc = exact::sin_cos(step_angle_);
        step_sin_ = sc.sin;
        step_cos_ = sc.cos;
    }
}

void Stroker::stroke(const FlatPath& path, PolygonSink& sink) {
    if (!(half_ > 0)) return;
    for (const Subpath& s : path.subpaths) {
        const Point* first = path.points.data() + s.first;
        if (!s.closed) {
            stroke_open(first, s.count, s.has_segments, sink);
            continue;
        }
        clean_.clear();
        for (std::uint32_t i = 0; i < s.count; ++i) {
            if (clean_.empty() || !(first[i] == clean_.back())) clean_.push_back(first[i]);
        }
        while (clean_.size() > 1 && clean_.back() == clean_.front()) clean_.pop_back();
        if (clean_.size() < 2) {
            if (s.has_segments && style_.cap != LineCap::butt && !clean_.empty()) {
                dot(clean_.front(), sink);
            }
            continue;
        }
        out_.clear();
        offset_side(clean_, true);
        sink.polygon(out_);
        reversed_.assign(clean_.rbegin(), clean_.rend());
        out_.clear();
        offset_side(reversed_, true);
        sink.polygon(out_);
    }
}

void Stroker::stroke_open(const Point* points, std::size_t count, bool has_segments,
                          PolygonSink& sink) {
    if (!(half_ > 0)) return;
    clean_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (clean_.empty() || !(points[i] == clean_.back())) clean_.push_back(points[i]);
    }
    if (clean_.size() < 2) {
        if (has_segments && style_.cap != LineCap::butt && !clean_.empty()) {
            dot(clean_.front(), sink);
        }
        return;
    }
    out_.clear();
    offset_side(clean_, false);
    const std::size_t n = clean_.size();
    const Point d_end = unit(clean_[n - 1] - clean_[n - 2]);
    cap(clean_[n - 1], normal_of(d_end), d_end);
    reversed_.assign(clean_.rbegin(), clean_.rend());
    offset_side(reversed_, false);
    const Point d_start = unit(clean_[0] - clean_[1]);
    cap(clean_[0], normal_of(d_start), d_start);
    sink.polygon(out_);
}

// One side of the stroke, walking the polyline forwards: the offset points of each segment with
// the joins between them. On the inner side of a turn the outline passes through the vertex
// itself, which keeps it free of gaps for every angle.
void Stroker::offset_side(const std::vector<Point>& pts, bool closed) {
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;
    Point d_prev = unit(pts[closed ? 0 : 1] - pts[0]);
    if (closed) d_prev = unit(pts[0] - pts[n - 1]);
    for (std::size_t i = 0; i < segments; ++i) {
        const Point a = pts[i];
        const Point b = pts[(i + 1) % n];
        const Point d = unit(b - a);
        const Point nrm = normal_of(d);
        if (i > 0 || closed) {
            join(a, normal_of(d_prev), nrm, d_prev, d);
        } else {
            out_.push_back(a + nrm * half_);
        }
        out_.push_back(b + nrm * half_);
        d_prev = d;
    }
}

void Stroker::join(Point pivot, Point n0, Point n1, Point d0, Point d1) {
    const double turn = cross(d0, d1);
    const double along = dot_product(d0, d1);
    const Point from = pivot + n0 * half_;
    const Point to = pivot + n1 * half_;
    if (turn == 0 && along > 0) {
        out_.push_back(to);
        return;
    }
    if (turn > 0) {
        // This side is inside the turn.
        out_.push_back(from);
        out_.push_back(pivot);
        out_.push_back(to);
        return;
    }
    out_.push_back(from);
    switch (style_.join) {
        case LineJoin::round:
            round_from_to(pivot, n0, n1, turn < 0 ? -1.0 : 1.0);
            break;
        case LineJoin::miter: {
            const Point m = n0 + n1;
            const double m2 = dot_product(m, m);
            // Miter length over line width is 1 / cos(turn / 2) = 2 / |n0 + n1|.
            if (m2 > 0 && 4 <= style_.miter_limit * style_.miter_limit * m2) {
                out_.push_back(pivot + m * (2 * half_ / m2));
            }
            break;
        }
        case LineJoin::bevel:
            break;
    }
    out_.push_back(to);
}

// Points strictly between `from` and `to` on the circle of the half width around `center`,
// turning in `direction` (+1 or −1) by the fixed step.
void Stroker::round_from_to(Point center, Point from, Point to, double direction) {
    Point v = from;
    const double s = step_sin_ * direction;
    for (int guard = 0; guard < 4096; ++guard) {
        v = rotate(v, step_cos_, s);
        // Stop once the step passes `to` (angles here are below a half turn).
        if (cross(v, to) * direction <= 0) break;
        out_.push_back(center + v * half_);
    }
}

void Stroker::cap(Point end, Point normal, Point direction) {
    // Called after the side that ends at end + normal·half; the other side resumes at the
    // mirrored point.
    switch (style_.cap) {
        case LineCap::butt:
            break;
        case LineCap::square:
            out_.push_back(end + (normal + direction) * half_);
            out_.push_back(end + (direction - normal) * half_);
            break;
        case LineCap::round:
            round_from_to(end, normal, direction, -1.0);
            out_.push_back(end + direction * half_);
            round_from_to(end, direction, normal * -1.0, -1.0);
            break;
    }
}

void Stroker::dot(Point center, PolygonSink& sink) {
    out_.clear();
    if (style_.cap == LineCap::square) {
        out_ = {center + Point{-half_, -half_}, center + Point{half_, -half_},
                center + Point{half_, half_}, center + Point{-half_, half_}};
    } else {
        const int n = std::max(8, static_cast<int>(std::ceil(2 * exact::kPi / step_angle_)));
        const auto [s, c] = exact::sin_cos(2 * exact::kPi / n);
        Point v{1, 0};
        for (int i = 0; i < n; ++i) {
            out_.push_back(center + v * half_);
            v = rotate(v, c, s);
        }
    }
    sink.polygon(out_);
}

}  // namespace quillmoth::raster::detail
