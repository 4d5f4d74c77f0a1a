/*
 * Checks composite against a slow reference model, for each blend mode and each pairing of the
 * sample colours. The reference takes the same premultiplied bytes as the surfaces and follows one
 * of two paths: Porter-Duff modes only weight the two inputs, while blend modes recover straight
 * colours, blend them and composite source-over. It returns unrounded values, so the test can
 * demand correct rounding instead of a loose tolerance. A second test covers the mode names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "quillmoth/raster/composite.hpp"

namespace quillmoth::raster {
namespace {

// The W3C Compositing and Blending formulas, written out plainly in double precision.
struct Color {
    // Straight channels, nominally 0 to 1. set_lum can pass values outside that range to
    // clip_color, which brings them back.
    double r, g, b;
};

double lum(Color c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// Pulls the channels towards the luminosity `l` until they fit, which leaves the luminosity itself
// unchanged. `n` and `x` are measured once, before either step. For (1.2, 0.2, 0.2), l is 0.5 and
// x is 1.2, so red becomes 0.5 + 0.7 · 0.5 / 0.7 = 1 and the others about 0.286.
Color clip_color(Color c) {
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    auto f = [&](double v) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        return v;
    };
    c = {f(c.r), f(c.g), f(c.b)};
    auto g = [&](double v) {
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
        return v;
    };
    return {g(c.r), g(c.g), g(c.b)};
}

Color set_lum(Color c, double l) {
    // The weights in lum add up to 1, so adding `d` to each channel moves the luminosity by
    // exactly `d`.
    const double d = l - lum(c);
    return clip_color({c.r + d, c.g + d, c.b + d});
}

double sat(Color c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

Color set_sat(Color c, double s) {
    // Sorting pointers rather than values lets the writes below reach the right channels of `c`,
    // which is this function's own copy.
    std::array<double*, 3> v = {&c.r, &c.g, &c.b};
    std::stable_sort(v.begin(), v.end(), [](double* a, double* b) { return *a < *b; });
    // The middle channel must be computed first, while the smallest and largest still hold their
    // old values. With s = 0.4, (0.2, 0.6, 1.0) becomes (0, 0.2, 0.4). A grey has no spread to
    // scale, and skipping it avoids dividing by zero.
    if (*v[2] > *v[0]) {
        *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
        *v[2] = s;
    } else {
        *v[1] = *v[2] = 0;
    }
    *v[0] = 0;
    return c;
}

// One channel of the blend function, with `cb` from the backdrop and `cs` from the source, both
// straight.
double separable(BlendMode m, double cb, double cs) {
    switch (m) {
        case BlendMode::multiply:
            return cb * cs;
        case BlendMode::screen:
            return cb + cs - cb * cs;
        case BlendMode::overlay:
            // Overlay is hard light with the two layers swapped, so the backdrop picks the branch.
            return separable(BlendMode::hard_light, cs, cb);
        case BlendMode::darken:
            return std::min(cb, cs);
        case BlendMode::lighten:
            return std::max(cb, cs);
        case BlendMode::color_dodge:
            // The order of these tests matters: a black backdrop stays black even under a full
            // source, where both conditions hold. The second test also keeps 1 − cs from being
            // zero in the division.
            if (cb == 0) return 0;
            if (cs == 1) return 1;
            return std::min(1.0, cb / (1 - cs));
        case BlendMode::color_burn:
            // Mirrors the dodge: a white backdrop wins over a black source, and the division is
            // reached only with a nonzero `cs`.
            if (cb == 1) return 1;
            if (cs == 0) return 0;
            return 1 - std::min(1.0, (1 - cb) / cs);
        case BlendMode::hard_light:
            // For cs = 0.75 and cb = 0.5 the screen branch gets 0.5 and 0.5 and returns 0.75.
            return cs <= 0.5 ? cb * 2 * cs : separable(BlendMode::screen, cb, 2 * cs - 1);
        case BlendMode::soft_light: {
            if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
            const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case BlendMode::difference:
            return std::abs(cb - cs);
        case BlendMode::exclusion:
            return cb + cs - 2 * cb * cs;
        default:
            return 0;
    }
}

// The four modes that mix channels are handled here, and the rest go channel by channel. set_lum
// is applied last because set_sat changes the luminosity.
Color blend(BlendMode m, Color cb, Color cs) {
    switch (m) {
        case BlendMode::hue:
            return set_lum(set_sat(cs, sat(cb)), lum(cb));
        case BlendMode::saturation:
            return set_lum(set_sat(cb, sat(cs)), lum(cb));
        case BlendMode::color:
            return set_lum(cs, lum(cb));
        case BlendMode::luminosity:
            return set_lum(cb, lum(cs));
        default:
            return {separable(m, cb.r, cs.r), separable(m, cb.g, cs.g), separable(m, cb.b, cs.b)};
    }
}

// Porter-Duff factors Fa, Fb.
std::array<double, 2> factors(BlendMode m, double as, double ab) {
    switch (m) {
        case BlendMode::copy:
            return {1, 0};
        case BlendMode::source_in:
            return {ab, 0};
        case BlendMode::source_out:
            return {1 - ab, 0};
        case BlendMode::source_atop:
            return {ab, 1 - as};
        case BlendMode::destination_over:
            return {1 - ab, 1};
        case BlendMode::destination_in:
            return {0, as};
        case BlendMode::destination_out:
            return {0, 1 - as};
        case BlendMode::destination_atop:
            return {1 - ab, as};
        case BlendMode::xor_:
            return {1 - ab, 1 - as};
        case BlendMode::lighter:
            return {1, 1};
        default:
            return {1, 1 - as};  // source-over, and every blend mode
    }
}

// The exact result in 8-bit units, before rounding.
struct Exact {
    double r, g, b, a;
};

// `s` is the source and `d` the backdrop.
Exact reference(BlendMode m, Rgba8 s, Rgba8 d) {
    const double as = s.a / 255.0;
    const double ab = d.a / 255.0;
    // Premultiplied inputs, as the surfaces hold them.
    const double ps[3] = {s.r / 255.0, s.g / 255.0, s.b / 255.0};
    const double pb[3] = {d.r / 255.0, d.g / 255.0, d.b / 255.0};
    const auto [fa, fb] = factors(m, as, ab);
    const auto to8 = [](double v) { return std::clamp(v * 255, 0.0, 255.0); };
    double out[3];
    // Compares enumerator order, so the Porter-Duff operators must stay declared before multiply
    // and the blend modes from it onwards.
    if (static_cast<int>(m) < static_cast<int>(BlendMode::multiply)) {
        for (int i = 0; i < 3; ++i) out[i] = ps[i] * fa + pb[i] * fb;
        const double ao = as * fa + ab * fb;
        if (m == BlendMode::lighter) {
            return {to8(std::min(1.0, out[0])), to8(std::min(1.0, out[1])),
                    to8(std::min(1.0, out[2])), to8(std::min(1.0, ao))};
        }
        return {to8(out[0]), to8(out[1]), to8(out[2]), to8(ao)};
    }
    // Cs' = (1 − αb)·Cs + αb·B(Cb, Cs); co = αs·Cs' + (1 − αs)·cb.
    const Color cs = as > 0 ? Color{ps[0] / as, ps[1] / as, ps[2] / as} : Color{0, 0, 0};
    const Color cb = ab > 0 ? Color{pb[0] / ab, pb[1] / ab, pb[2] / ab} : Color{0, 0, 0};
    const Color b = blend(m, cb, cs);
    const double mixed[3] = {(1 - ab) * cs.r + ab * b.r, (1 - ab) * cs.g + ab * b.g,
                             (1 - ab) * cs.b + ab * b.b};
    // Multiply with cs = cb = 0.5, as = 0.5 and ab = 1 blends to 0.25, giving 0.5 · 0.25 + 0.5 ·
    // 0.5 = 0.375, or 95.625 in 8-bit units.
    for (int i = 0; i < 3; ++i) out[i] = as * mixed[i] + (1 - as) * pb[i];
    return {to8(out[0]), to8(out[1]), to8(out[2]), to8(as + ab * (1 - as))};
}

// Alphas include 0, 1, 254 and 255, where divisions by alpha and rounding are most delicate.
std::vector<Rgba8> sample_colors() {
    std::vector<Rgba8> out;
    const Rgba8 straight[] = {{0, 0, 0, 0},         {255, 255, 255, 0},  {0, 0, 0, 255},
                              {255, 255, 255, 255}, {255, 0, 0, 255},    {30, 200, 90, 255},
                              {200, 60, 250, 128},  {128, 128, 128, 64}, {10, 240, 127, 1},
                              {250, 128, 5, 254},   {64, 191, 255, 200}, {190, 20, 20, 33}};
    for (const Rgba8 c : straight) out.push_back(premultiply(c));
    return out;
}

TEST(BlendModes, EveryOperatorMatchesTheW3CFormulas) {
    const auto colors = sample_colors();
    // Correctly rounded, with either neighbour allowed at an exact tie.
    const auto rounds_to = [](std::uint8_t got, double exact) {
        // An exact 127.5 accepts both 127 and 128. The extra 1e-9 absorbs double rounding error in
        // the reference.
        return std::abs(got - exact) <= 0.5 + 1e-9;
    };
    for (int mi = 0; mi < kBlendModeCount; ++mi) {
        const auto mode = static_cast<BlendMode>(mi);
        // One row of every source over a row of one backdrop: whole groups of pixels go through
        // the vector kernels, the rest through the scalar ones.
        const int n = static_cast<int>(colors.size());
        Surface sources(n, 1);
        for (int i = 0; i < n; ++i) sources.set_pixel(i, 0, colors[static_cast<std::size_t>(i)]);
        for (const Rgba8 d : colors) {
            // A fresh target for each backdrop, because composite writes its result over it.
            Surface target(n, 1, d);
            composite(target, sources, 0, 0, {mode});
            for (int i = 0; i < n; ++i) {
                const Rgba8 s = colors[static_cast<std::size_t>(i)];
                const Rgba8 got = target.pixel(i, 0);
                const Exact want = reference(mode, s, d);
                const auto str = [](Rgba8 c) {
                    return std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                           std::to_string(c.b) + "," + std::to_string(c.a);
                };
                ASSERT_TRUE(rounds_to(got.r, want.r) && rounds_to(got.g, want.g) &&
                            rounds_to(got.b, want.b) && rounds_to(got.a, want.a))
                    << blend_mode_name(mode) << " source " << str(s) << " backdrop " << str(d)
                    << " got " << str(got) << " want " << want.r << "," << want.g << "," << want.b
                    << "," << want.a;
            }
        }
    }
}

TEST(BlendModes, NamesRoundTrip) {
    for (int mi = 0; mi < kBlendModeCount; ++mi) {
        const auto mode = static_cast<BlendMode>(mi);
        // Walking the numeric values relies on the modes being numbered from 0 without gaps.
        EXPECT_EQ(blend_mode_from_name(blend_mode_name(mode)), mode);
    }
    EXPECT_EQ(blend_mode_from_name("color-dodge"), BlendMode::color_dodge);
    EXPECT_FALSE(blend_mode_from_name("normal").has_value());
}

}  // namespace
}  // namespace quillmoth::raster
