#pragma once

#include <span>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

// One CSS filter function.
struct FilterStep {
    enum class Kind { blur, brightness, contrast, invert };
    Kind kind = Kind::blur;
    double amount = 0;  // blur: standard deviation in pixels; others: the CSS factor (1 = none)
};

// A chain of filter functions applied in order, as a CSS filter list.
class Filter {
  public:
    Filter& blur(double standard_deviation) {
        return add(FilterStep::Kind::blur, standard_deviation);
    }
    Filter& brightness(double amount) { return add(FilterStep::Kind::brightness, amount); }
    Filter& contrast(double amount) { return add(FilterStep::Kind::contrast, amount); }
    Filter& invert(double amount) { return add(FilterStep::Kind::invert, amount); }

    bool empty() const { return steps_.empty(); }
    std::span<const FilterStep> steps() const { return steps_; }
    // How far, in pixels, the filter can move colour (the reach of its blurs).
    int reach() const;

    friend bool operator==(const Filter&, const Filter&) = default;

  private:
    Filter& add(FilterStep::Kind kind, double amount) {
        steps_.push_back({kind, amount});
        return *this;
    }
    std::vector<FilterStep> steps_;
};

// Gaussian blur with the given standard deviation, treating everything outside the view as
// transparent. From a deviation of 2 on it is three box blurs (the standard approximation);
// its cost does not grow with the deviation.
void gaussian_blur(SurfaceView image, double standard_deviation);
// The CSS functions on the straight colour: brightness scales it, contrast scales it about the
// middle grey, invert mixes it with its inverse by `amount` (0..1). Results are clamped.
void adjust_brightness(SurfaceView image, double amount);
void adjust_contrast(SurfaceView image, double amount);
void invert_colors(SurfaceView image, double amount);
void apply_filter(SurfaceView image, const Filter& filter);

}  // namespace quillmoth::raster
