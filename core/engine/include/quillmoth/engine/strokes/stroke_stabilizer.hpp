#pragma once

#include <optional>
#include <vector>

#include "quillmoth/brush/brush_stroke.hpp"

namespace quillmoth::engine {

// Smooths pointer positions: the emitted tip trails the pointer on a string of a fixed length
// and only moves once the pointer pulls it taut. Emits points about 2 pixels apart.
class StrokeStabilizer {
  public:
    using Point = brush::StrokePoint;

    double amount() const { return amount_; }
    // Clamped to 0..100 (a value that is not a number counts as 0).
    void setAmount(double amount);
    // How far behind the pointer the tip stays: 0 at amount 0, 96 pixels at 100.
    double pullDistance() const;

    const std::optional<Point>& tip() const { return tip_; }
    const std::optional<Point>& lastInput() const { return lastInput_; }

    void reset(const Point& p);
    std::vector<Point> push(const Point& p);
    // Lets the tip catch up with the last raw point.
    std::vector<Point> finish();
    void clear();

  private:
    double amount_ = 0;
    std::optional<Point> tip_;
    std::optional<Point> lastInput_;
};

// The points from `a` to `b` about 2 pixels apart (none when they are less than half a pixel
// apart), `b` included, each with b's time.
std::vector<brush::StrokePoint> interpolateStrokePoints(const brush::StrokePoint& a,
                                                        const brush::StrokePoint& b);

}  // namespace quillmoth::engine
