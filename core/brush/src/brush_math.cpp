/*
 * Provides the scalar functions the brush code uses, passing sine, cosine and exp to raster::exact
 * and summing logarithm and arctangent from series of fixed length. pow is built from exp and log,
 * and atan2 restores the quadrant around an arctangent of positive values.
 */
#include "quillmoth/brush/brush_math.hpp"

#include <cmath>
#include <limits>

#include "quillmoth/raster/exact_math.hpp"

namespace quillmoth::brush::math {
namespace {

// atan on [0, tan(pi/24)] by its series; larger arguments are halved first.
double atanSmall(double x) {
    const double x2 = x * x;
    double s = 0;
    // Sums from the highest term down, with odd k negative.
    for (int k = 14; k >= 1; --k) s = 1.0 / (2 * k + 1) * ((k % 2 == 1) ? -1 : 1) + x2 * s;
    return x + x * x2 * s;
}

double atanPositive(double x) {
    bool inverted = false;
    if (x > 1) {
        x = 1 / x;
        inverted = true;
    }
    // Two halvings of the angle: tan(a/2) = t / (1 + sqrt(1 + t²)).
    x = x / (1 + std::sqrt(1 + x * x));
    x = x / (1 + std::sqrt(1 + x * x));
    const double a = 4 * atanSmall(x);
    return inverted ? kPi / 2 - a : a;
}

}  // namespace

double sin(double radians) {
    return raster::exact::sin_cos(radians).sin;
}
double cos(double radians) {
    return raster::exact::sin_cos(radians).cos;
}
double exp(double x) {
    return raster::exact::exp(x);
}

double log(double x) {
    if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // m in [0.5, 1)
    // Centres m around 1, where s is small and the series converges quickly. For x = 8, frexp
    // gives 0.5 and 4, adjusted to 1 and 3, so the result is 3 * kLn2.
    if (m < 0.70710678118654752) {
        m *= 2;
        e -= 1;
    }
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    double series = 0;
    for (int k = 12; k >= 0; --k) series = 1.0 / (2 * k + 1) + s2 * series;
    constexpr double kLn2 = 0.69314718055994531;
    return 2 * s * series + e * kLn2;
}

double pow(double base, double exponent) {
    if (exponent == 0) return 1;
    // Unlike std::pow, a negative base gives 0. The exponent test comes first, so pow(0, 0) is 1.
    if (base <= 0) return 0;
    if (base == 1) return 1;
    return exp(exponent * log(base));
}

double atan2(double y, double x) {
    if (x == 0 && y == 0) return 0;
    const double a = x == 0 ? kPi / 2 : atanPositive(std::fabs(y / x));
    if (x == 0) return y > 0 ? a : -a;
    if (x > 0) return y >= 0 ? a : -a;
    return y >= 0 ? kPi - a : a - kPi;
}

double frac(double v) {
    return v - std::floor(v);
}

// Does not clamp; t must already lie in 0..1.
double smoothstep(double t) {
    return t * t * (3 - 2 * t);
}

}  // namespace quillmoth::brush::math
