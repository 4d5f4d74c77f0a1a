/*
 * Computes sine, cosine and the exponential from basic arithmetic and short polynomials. Each
 * function first subtracts a whole multiple of a constant, pi/2 or ln 2, to reach a small
 * remainder, evaluates a series there and then undoes the reduction by quadrant or by a power of
 * two. The constants are split in two so that the subtraction loses little precision.
 */
#include "exact_math.hpp"

#include <cmath>

namespace quillmoth::raster::exact {
namespace {

// pi/2 split so that k × kHalfPiHigh is exact for the |k| a drawing ever needs.
constexpr double kHalfPiHigh = 1.5707963267341256;
constexpr double kHalfPiLow = 6.077100506506192e-11;
constexpr double kTwoOverPi = 0.63661977236758134;

double sin_poly(double r) {
    // Taylor series to r^15; |r| <= pi/4.
    const double r2 = r * r;
    const double coefficients[] = {
        -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
        -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
    double s = 0.0;
    // Horner's scheme, so the coefficients run from the highest power down.
    for (const double k : coefficients) s = k + r2 * s;
    return r + r * r2 * s;
}

double cos_poly(double r) {
    const double r2 = r * r;
    double c = 1.0 / 20922789888000.0;  // 1/16!
    c = -1.0 / 87178291200.0 + r2 * c;
    c = 1.0 / 479001600.0 + r2 * c;
    c = -1.0 / 3628800.0 + r2 * c;
    c = 1.0 / 40320.0 + r2 * c;
    c = -1.0 / 720.0 + r2 * c;
    c = 1.0 / 24.0 + r2 * c;
    c = -0.5 + r2 * c;
    return 1.0 + r2 * c;
}

}  // namespace

SinCos sin_cos(double radians) {
    // Infinities and NaN are answered as angle 0.
    if (!std::isfinite(radians)) return {0.0, 1.0};
    const double k = std::nearbyint(radians * kTwoOverPi);
    // The high part must go first: it cancels the leading digits, and the low part then corrects
    // the remainder.
    const double r = (radians - k * kHalfPiHigh) - k * kHalfPiLow;
    const double s = sin_poly(r);
    const double c = cos_poly(r);
    // Reducing by fmod before the cast keeps large k in range, and adding 4 handles negatives: k =
    // -1 gives 3.
    const long long quadrant = static_cast<long long>(std::fmod(k, 4.0) + 4.0) % 4;
    switch (quadrant) {
        case 0:
            return {s, c};
        case 1:
            // For 2 radians k is 1 and r about 0.429, so the sine is cos(r), 0.909, and the cosine
            // -sin(r), -0.416.
            return {c, -s};
        case 2:
            return {-s, -c};
        default:
            return {-c, s};
    }
}

double exp(double x) {
    if (x > 709.0) return HUGE_VAL;
    if (x < -745.0) return 0.0;
    constexpr double kLn2High = 0.6931471803691238;
    constexpr double kLn2Low = 1.9082149292705877e-10;
    constexpr double kInvLn2 = 1.4426950408889634;
    const double k = std::nearbyint(x * kInvLn2);
    const double r = (x - k * kLn2High) - k * kLn2Low;
    // Taylor series to r^13: |r| <= 0.35 keeps the error below one ulp.
    double p = 1.0 / 6227020800.0;
    const double inverse_factorials[] = {1.0 / 479001600.0,
                                         1.0 / 39916800.0,
                                         1.0 / 3628800.0,
                                         1.0 / 362880.0,
                                         1.0 / 40320.0,
                                         1.0 / 5040.0,
                                         1.0 / 720.0,
                                         1.0 / 120.0,
                                         1.0 / 24.0,
                                         1.0 / 6.0,
                                         0.5,
                                         1.0,
                                         1.0};
    for (const double f : inverse_factorials) p = f + r * p;
    // Scales by 2^k: for x = 1, k is 1, r about 0.307 and p about 1.359, which doubles to 2.718.
    return std::ldexp(p, static_cast<int>(k));
}

}  // namespace quillmoth::raster::exact
