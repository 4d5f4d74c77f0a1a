/*
 * Smooths a pointer stroke with a pull-string model: a tip trails the pointer at a fixed distance
 * and moves only when the pointer gets further away than that. A stroke starts with reset or with
 * the first push, continues through push, and ends with finish, which draws the remaining stretch
 * up to the last input. The returned points exclude the starting tip, so consecutive batches join
 * without repeating a point.
 */
#include "quillmoth/engine/strokes/stroke_stabilizer.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::engine {

namespace {

constexpr double kFullPull = 96.0;
constexpr double kPullExponent = 1.35;
constexpr double kPointSpacing = 2.0;
constexpr double kMinimumStep = 0.5;

}  // namespace

// A gap of 5 gives ceil(5 / 2) = 3 points at 1/3, 2/3 and the end. The negated comparison also
// returns nothing when a coordinate is NaN.
std::vector<brush::StrokePoint> interpolateStrokePoints(const brush::StrokePoint& a,
                                                        const brush::StrokePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double distance = std::hypot(dx, dy);
    if (!(distance >= kMinimumStep)) return {};
    const int n = std::max(1, static_cast<int>(std::ceil(distance / kPointSpacing)));
    std::vector<brush::StrokePoint> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const double f = double(i) / n;
        brush::StrokePoint p;
        p.x = a.x + dx * f;
        p.y = a.y + dy * f;
        p.pressure = a.pressure + (b.pressure - a.pressure) * f;
        // Time is not interpolated: all points of the segment carry the time of its end.
        p.time = b.time;
        out.push_back(p);
    }
    return out;
}

void StrokeStabilizer::setAmount(double amount) {
    // std::clamp would let NaN through, so it is turned into 0, which switches smoothing off.
    amount_ = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 100.0);
}

double StrokeStabilizer::pullDistance() const {
    if (!(amount_ > 0)) return 0;
    // The curve is flatter at low amounts: 50 gives a pull of about 37.7, not 48, and 100 gives
    // 96.
    return std::pow(amount_ / 100.0, kPullExponent) * kFullPull;
}

void StrokeStabilizer::reset(const Point& p) {
    tip_ = p;
    lastInput_ = p;
}

std::vector<brush::StrokePoint> StrokeStabilizer::push(const Point& p) {
    lastInput_ = p;
    if (!(amount_ > 0) || !tip_) {
        tip_ = p;
        return {p};
    }
    const double pull = pullDistance();
    const double distance = std::hypot(p.x - tip_->x, p.y - tip_->y);
    if (distance <= pull) return {};
    // The tip stops exactly one pull short of the pointer. With a pull of 96 and the pointer 120
    // away, f is 0.2 and the tip moves 24. The early return above also rules out a division by
    // zero.
    const double f = 1.0 - pull / distance;
    Point next;
    next.x = tip_->x + (p.x - tip_->x) * f;
    next.y = tip_->y + (p.y - tip_->y) * f;
    next.pressure = tip_->pressure + (p.pressure - tip_->pressure) * f;
    next.time = p.time;
    std::vector<Point> out = interpolateStrokePoints(*tip_, next);
    tip_ = next;
    return out;
}

std::vector<brush::StrokePoint> StrokeStabilizer::finish() {
    if (!tip_ || !lastInput_ || !(amount_ > 0)) return {};
    std::vector<Point> out = interpolateStrokePoints(*tip_, *lastInput_);
    // With the tip on the last input, a second finish finds no distance to cover and returns
    // nothing.
    tip_ = lastInput_;
    return out;
}

void StrokeStabilizer::clear() {
    tip_.reset();
    lastInput_.reset();
}

}  // namespace quillmoth::engine
