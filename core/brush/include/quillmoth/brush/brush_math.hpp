#pragma once

#include <cstdint>

// Elementary functions for the brush engine built from IEEE-exact operations, so that strokes
// drawn natively and in WebAssembly (different C libraries) come out byte for byte the same.
namespace quillmoth::brush::math {

inline constexpr double kPi = 3.14159265358979323846;

double sin(double radians);
double cos(double radians);
double exp(double x);
double log(double x);                      // natural logarithm; -inf for 0, NaN below
double pow(double base, double exponent);  // base >= 0
double atan2(double y, double x);
double frac(double v);        // v - floor(v), as JavaScript computes it
double smoothstep(double t);  // t²(3 − 2t)

}  // namespace quillmoth::brush::math
