#pragma once

// Per-pixel compositing on premultiplied 8-bit values. Every result is the W3C Compositing and
// Blending formula evaluated exactly on the given inputs and rounded once to the nearest 8-bit
// value: the Porter-Duff operators and the polynomial blend modes in integers, the others
// (dodge, burn, soft light and the four non-separable modes) in double precision.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "quillmoth/raster/blend_mode.hpp"

namespace quillmoth::raster::detail {

struct Px {
    std::uint32_t r, g, b, a;
};

// round(v / 255) for 0 <= v <= 65535 + 255.
constexpr std::uint32_t div255(std::uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline std::uint32_t round_div255(double numerator) {
    const double v = std::floor(numerator / 255.0 + 0.5);
    return v <= 0 ? 0U : static_cast<std::uint32_t>(v);
}

// The source-over alpha every blend mode shares.
constexpr std::uint32_t union_alpha(std::uint32_t as, std::uint32_t ab) {
    return as + div255(ab * (255 - as));
}

// A separable blend mode whose term as·ab·B(Cb, Cs) is a polynomial of the premultiplied
// channels: `term(cs, cb, as, ab)` returns it in units of 1/255².
template <class Term>
constexpr Px blend_separable(Px s, Px d, Term term) {
    const std::uint32_t ao = union_alpha(s.a, d.a);
    const int as = static_cast<int>(s.a);
    const int ab = static_cast<int>(d.a);
    const auto channel = [&](std::uint32_t source, std::uint32_t backdrop) {
        const int cs = static_cast<int>(source);
        const int cb = static_cast<int>(backdrop);
        // Clamped so that channels above their alpha (not valid premultiplied data) stay sane.
        const int sum =
            std::clamp(cs * (255 - ab) + cb * (255 - as) + term(cs, cb, as, ab), 0, 255 * 255);
        return std::min(div255(static_cast<std::uint32_t>(sum)), ao);
    };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), ao};
}

struct Straight3 {
    double r, g, b;
};

double lum(Straight3 c);
Straight3 set_lum(Straight3 c, double l);
double sat(Straight3 c);
Straight3 set_sat(Straight3 c, double s);

// The blend modes that need division, roots or the colour-space helpers.
Px blend_float(BlendMode mode, Px s, Px d);

template <BlendMode M>
inline Px blend_pixel(Px s, Px d) {
    using enum BlendMode;
    if constexpr (M == source_over) {
        const std::uint32_t k = 255 - s.a;
        return {s.r + div255(d.r * k), s.g + div255(d.g * k), s.b + div255(d.b * k),
                s.a + div255(d.a * k)};
    } else if constexpr (M == destination_over) {
        const std::uint32_t k = 255 - d.a;
        return {d.r + div255(s.r * k), d.g + div255(s.g * k), d.b + div255(s.b * k),
                d.a + div255(s.a * k)};
    } else if constexpr (M == source_in) {
        return {div255(s.r * d.a), div255(s.g * d.a), div255(s.b * d.a), div255(s.a * d.a)};
    } else if constexpr (M == destination_in) {
        return {div255(d.r * s.a), div255(d.g * s.a), div255(d.b * s.a), div255(d.a * s.a)};
    } else if constexpr (M == source_out) {
        const std::uint32_t k = 255 - d.a;
        return {div255(s.r * k), div255(s.g * k), div255(s.b * k), div255(s.a * k)};
    } else if constexpr (M == destination_out) {
        const std::uint32_t k = 255 - s.a;
        return {div255(d.r * k), div255(d.g * k), div255(d.b * k), div255(d.a * k)};
    } else if constexpr (M == source_atop || M == destination_atop || M == xor_) {
        // Fa and Fb as in the Porter-Duff table.
        const std::uint32_t fa = M == destination_atop || M == xor_ ? 255 - d.a : d.a;
        const std::uint32_t fb = M == source_atop || M == xor_ ? 255 - s.a : s.a;
        return {div255(s.r * fa + d.r * fb), div255(s.g * fa + d.g * fb),
                div255(s.b * fa + d.b * fb), div255(s.a * fa + d.a * fb)};
    } else if constexpr (M == lighter) {
        return {std::min(s.r + d.r, 255U), std::min(s.g + d.g, 255U), std::min(s.b + d.b, 255U),
                std::min(s.a + d.a, 255U)};
    } else if constexpr (M == copy) {
        return s;
    } else if constexpr (M == multiply) {
        return blend_separable(s, d, [](int cs, int cb, int, int) { return cs * cb; });
    } else if constexpr (M == screen) {
        return blend_separable(
            s, d, [](int cs, int cb, int as, int ab) { return cb * as + cs * ab - cs * cb; });
    } else if constexpr (M == darken) {
        return blend_separable(
            s, d, [](int cs, int cb, int as, int ab) { return std::min(cs * ab, cb * as); });
    } else if constexpr (M == lighten) {
        return blend_separable(
            s, d, [](int cs, int cb, int as, int ab) { return std::max(cs * ab, cb * as); });
    } else if constexpr (M == difference) {
        return blend_separable(s, d, [](int cs, int cb, int as, int ab) {
            const int x = cs * ab - cb * as;
            return x < 0 ? -x : x;
        });
    } else if constexpr (M == exclusion) {
        return blend_separable(
            s, d, [](int cs, int cb, int as, int ab) { return cs * ab + cb * as - 2 * cs * cb; });
    } else if constexpr (M == hard_light || M == overlay) {
        return blend_separable(s, d, [](int cs, int cb, int as, int ab) {
            const bool low = M == hard_light ? 2 * cs <= as : 2 * cb <= ab;
            return low ? 2 * cs * cb : as * ab - 2 * (ab - cb) * (as - cs);
        });
    } else {
        return blend_float(M, s, d);
    }
}

}  // namespace quillmoth::raster::detail
