/*
 * Computes the blend modes that integer arithmetic cannot express exactly. blend_float turns
 * premultiplied pixels into straight colours in 0 to 1, applies either a per-channel function or
 * one of the hue, saturation and luminosity combinations, then composites the result with the
 * uncovered parts of both pixels. The helpers for the latter work on whole colours, and set_lum
 * brings its result back into range through clip_color.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "blend_pixel.hpp"

namespace quillmoth::raster::detail {
namespace {

// Both pieces of d meet at cb = 0.25, where each gives 0.5, and both branches return cb at cs =
// 0.5, so there is no jump.
double soft_light(double cs, double cb) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// The order of the tests matters: a black backdrop stays black even under a full source, and the
// second test keeps the divisor above zero.
double color_dodge(double cs, double cb) {
    if (cb == 0) return 0;
    if (cs >= 1) return 1;
    return std::min(1.0, cb / (1 - cs));
}

double color_burn(double cs, double cb) {
    if (cb >= 1) return 1;
    if (cs == 0) return 0;
    return 1 - std::min(1.0, (1 - cb) / cs);
}

// Moves all channels towards the luminosity l by one common ratio, which preserves l. For example
// (0.39, 0.39, 1.39) with l = 0.5 becomes about (0.438, 0.438, 1).
Straight3 clip_color(Straight3 c) {
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
    }
    if (x > 1) {
        c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l),
             l + (c.b - l) * (1 - l) / (x - l)};
    }
    return c;
}

Straight3 blend_non_separable(BlendMode mode, Straight3 s, Straight3 b) {
    switch (mode) {
        case BlendMode::hue:
            return set_lum(set_sat(s, sat(b)), lum(b));
        case BlendMode::saturation:
            return set_lum(set_sat(b, sat(s)), lum(b));
        case BlendMode::color:
            return set_lum(s, lum(b));
        default:
            return set_lum(b, lum(s));
    }
}

double straight(std::uint32_t c, std::uint32_t a) {
    return a == 0 ? 0.0 : std::min(1.0, static_cast<double>(c) / static_cast<double>(a));
}

}  // namespace

double lum(Straight3 c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// The luminosity weights add up to 1, so adding d to each channel changes the luminosity by
// exactly d.
Straight3 set_lum(Straight3 c, double l) {
    const double d = l - lum(c);
    return clip_color({c.r + d, c.g + d, c.b + d});
}

double sat(Straight3 c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

Straight3 set_sat(Straight3 c, double s) {
    // The pointers refer to the by-value parameter c, so writing through them edits the colour
    // that is returned, with its channels still in r, g, b order.
    std::array<double*, 3> order = {&c.r, &c.g, &c.b};
    std::stable_sort(order.begin(), order.end(), [](double* x, double* y) { return *x < *y; });
    double& lo = *order[0];
    double& mid = *order[1];
    double& hi = *order[2];
    if (hi > lo) {
        // Must run before hi and lo are overwritten. (0.2, 0.5, 0.8) with s = 0.3 gives (0, 0.15,
        // 0.3).
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = 0;
        hi = 0;
    }
    lo = 0;
    return c;
}

Px blend_float(BlendMode mode, Px s, Px d) {
    const std::uint32_t ao = union_alpha(s.a, d.a);
    const double as = s.a;
    const double ab = d.a;
    double term[3] = {0, 0, 0};  // as·ab·B(Cb, Cs) in units of 1/255²
    // With either alpha at zero the blend term stays zero and the other pixel passes through.
    if (s.a != 0 && d.a != 0) {
        const Straight3 cs{straight(s.r, s.a), straight(s.g, s.a), straight(s.b, s.a)};
        const Straight3 cb{straight(d.r, d.a), straight(d.g, d.a), straight(d.b, d.a)};
        Straight3 blended{};
        if (mode == BlendMode::hue || mode == BlendMode::saturation || mode == BlendMode::color ||
            mode == BlendMode::luminosity) {
            blended = blend_non_separable(mode, cs, cb);
        } else {
            const auto f = mode == BlendMode::soft_light    ? soft_light
                           : mode == BlendMode::color_dodge ? color_dodge
                                                            : color_burn;
            blended = {f(cs.r, cb.r), f(cs.g, cb.g), f(cs.b, cb.b)};
        }
        term[0] = as * ab * blended.r;
        term[1] = as * ab * blended.g;
        term[2] = as * ab * blended.b;
    }
    const auto channel = [&](std::uint32_t cs, std::uint32_t cb, double t) {
        // For opaque pixels only t remains: color_dodge of source 51 on backdrop 153 is 0.6 / 0.8
        // = 0.75, which rounds to 191.
        const double sum = cs * (255 - ab) + cb * (255 - as) + t;
        return std::min(round_div255(sum), ao);
    };
    return {channel(s.r, d.r, term[0]), channel(s.g, d.g, term[1]), channel(s.b, d.b, term[2]), ao};
}

}  // namespace quillmoth::raster::detail
