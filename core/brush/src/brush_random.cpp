/*
 * Produces repeatable pseudo-random values. The hash functions depend only on their arguments, so
 * dabs can be evaluated in any order, while Mulberry32 advances its state with each call and its
 * results depend on call order. The integer helpers wrap at 32 bits.
 */
#include "quillmoth/brush/brush_random.hpp"

#include <cmath>

#include "quillmoth/brush/brush_math.hpp"

namespace quillmoth::brush::random {
namespace {

// ToUint32 of a whole number, as JavaScript converts it.
std::uint32_t toUint32(double whole) {
    if (!std::isfinite(whole)) return 0;
    // fmod keeps the sign of its input, so -1 needs the addition to become 4294967295.
    double m = std::fmod(whole, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

std::uint32_t imul(std::uint32_t a, std::uint32_t b) {
    return a * b;
}

}  // namespace

// The channel c shifts the position, so one place gives separate values for size and opacity.
double hash(double x, double y, int c) {
    const double s = math::sin((x + 17.3 * c) * 127.1 + (y + 31.7 * c) * 311.7);
    return math::frac(s * 43758.5453);
}

double signedHash(double x, double y, int c) {
    return 2 * hash(x, y, c) - 1;
}

double seededHash(std::uint32_t seed, double x, double y, int c) {
    const double k = seed * 0.000001;
    const double s =
        math::sin((x + 17.3 * c + 3.7 * k) * 127.1 + (y + 31.7 * c + 5.3 * k) * 311.7 + 2.1 * k);
    return math::frac(s * 43758.5453);
}

std::uint32_t mix(double v) {
    if (!std::isfinite(v)) v = 0;
    std::uint32_t t = toUint32(std::floor(v));
    // Folds in the fraction, so that 1.25 and 1.5 give different seeds.
    t ^= toUint32(std::floor(math::frac(v) * 4294967295.0));
    for (int i = 0; i < 2; ++i) t = imul(t ^ (t >> 16), 0x45D9F3BU);
    return t ^ (t >> 16);
}

std::uint32_t seedFromPosition(double x, double y) {
    return mix(x * 1000003 + y * 7919 + 2654435769.0);
}

double Mulberry32::next() {
    state_ += 0x6D2B79F5U;
    std::uint32_t t = state_;
    t = imul(t ^ (t >> 15), t | 1U);
    t ^= t + imul(t ^ (t >> 7), t | 61U);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

}  // namespace quillmoth::brush::random
