/*
 * Checks the blur by its statistics and the colour filters by their formulas. Blur tests run on
 * premultiplied surfaces and measure the total, mean and variance of alpha along a row, which a
 * Gaussian must keep or change by known amounts. Colour tests push all 256 grey levels through a
 * filter, once opaque and once at half alpha, and compare with the CSS formula evaluated in
 * floating point.
 */
#include "quillmoth/raster/filter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmoth::raster {
namespace {

struct Moments {
    double total, mean_x, variance_x;
};

// Treats one row's alpha as weights over x. The mean has to be finished before the second pass,
// which measures distances from it. The row must hold some alpha, since both results are divided
// by the total.
Moments alpha_moments(const Surface& s, int row) {
    Moments m{0, 0, 0};
    for (int x = 0; x < s.width(); ++x) {
        const double a = s.pixel(x, row).a;
        m.total += a;
        m.mean_x += a * x;
    }
    m.mean_x /= m.total;
    for (int x = 0; x < s.width(); ++x) {
        const double d = x - m.mean_x;
        m.variance_x += s.pixel(x, row).a * d * d;
    }
    m.variance_x /= m.total;
    return m;
}

TEST(Blur, ConservesEnergyAndSpreadsByTheStandardDeviation) {
    for (const double sigma : {0.8, 1.5, 2.0, 5.0, 12.5, 30.0}) {
        // A vertical bar: every row is a 1D impulse response of the horizontal blur, and the
        // vertical blur leaves the rows in the middle untouched.
        const int w = 301;
        // Row 100 lies 100 rows from the top and bottom edges, beyond three deviations of the
        // widest blur (3 × 30 = 90), so the ends of the bar hardly reach it. The bar covers x =
        // 148 to 152, giving mean 150 and variance (4 + 1 + 0 + 1 + 4) / 5 = 2.
        Surface s(w, 201);
        for (int y = 0; y < 201; ++y) {
            for (int x = 148; x < 153; ++x) s.set_pixel(x, y, {255, 255, 255, 255});
        }
        gaussian_blur(s.view(), sigma);
        const Moments m = alpha_moments(s, 100);
        EXPECT_NEAR(m.total, 5 * 255.0, 5 * 255.0 * 0.005) << sigma;
        EXPECT_NEAR(m.mean_x, 150, 0.05) << sigma;
        // Variance of the blurred bar = variance of the bar (2) + sigma².
        EXPECT_NEAR(std::sqrt(m.variance_x - 2.0), sigma, 0.06 * sigma + 0.05) << sigma;
        EXPECT_EQ(s.pixel(150, 100).r, s.pixel(150, 100).a);  // white stays white
    }
}

TEST(Blur, KeepsPremultipliedPixelsValidAndIgnoresNonPositiveDeviations) {
    Surface s(20, 20, {0, 0, 0, 0});
    // Red equals alpha here, so it has no slack: if the channels were rounded differently, red
    // could end up above alpha, which no premultiplied pixel may do.
    s.set_pixel(10, 10, {255, 0, 128, 255});
    Surface same = s;
    gaussian_blur(same.view(), 0);
    gaussian_blur(same.view(), -2);
    EXPECT_EQ(same, s);
    gaussian_blur(s.view(), 3);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const Rgba8 p = s.pixel(x, y);
            ASSERT_LE(p.r, p.a);
            ASSERT_LE(p.b, p.a);
        }
    }
}

// Clamps before scaling, because brightness and contrast can leave the 0 to 1 range, then rounds
// halves up.
std::uint8_t css_channel(double v) {
    return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5));
}

TEST(ColorFilters, MatchTheCssFunctionsOnStraightColour) {
    const struct {
        FilterStep::Kind kind;
        double amount;
        double (*f)(double c, double k);
    } cases[] = {
        {FilterStep::Kind::brightness, 1.4, [](double c, double k) { return c * k; }},
        {FilterStep::Kind::brightness, 0.3, [](double c, double k) { return c * k; }},
        {FilterStep::Kind::contrast, 1.8, [](double c, double k) { return (c - 0.5) * k + 0.5; }},
        {FilterStep::Kind::contrast, 0.25, [](double c, double k) { return (c - 0.5) * k + 0.5; }},
        {FilterStep::Kind::invert, 1.0,
         [](double c, double k) { return k * (1 - c) + (1 - k) * c; }},
        {FilterStep::Kind::invert, 0.3,
         [](double c, double k) { return k * (1 - c) + (1 - k) * c; }},
    };
    for (const auto& c : cases) {
        Surface s(256, 2);
        for (int x = 0; x < 256; ++x) {
            const auto v = static_cast<std::uint8_t>(x);
            s.set_pixel(x, 0, {v, v, v, 255});
            s.set_pixel(x, 1, premultiply({v, v, v, 128}));
        }
        Filter f;
        switch (c.kind) {
            case FilterStep::Kind::brightness:
                f.brightness(c.amount);
                break;
            case FilterStep::Kind::contrast:
                f.contrast(c.amount);
                break;
            default:
                f.invert(c.amount);
                break;
        }
        apply_filter(s.view(), f);
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t want = css_channel(c.f(x / 255.0, c.amount));
            ASSERT_EQ(s.pixel(x, 0).g, want) << x;
            ASSERT_EQ(s.pixel(x, 0).a, 255);
            // Half-transparent pixels: the same function on the straight colour (within the
            // precision premultiplied storage has at that alpha).
            const Rgba8 straight = unpremultiply(s.pixel(x, 1));
            ASSERT_EQ(straight.a, 128);
            // Storage at alpha 128 merges neighbouring levels: 1 is stored as 1, which stands for
            // about 2 once unpremultiplied. The expected value therefore starts from the colour
            // that was really stored, not from x.
            const Rgba8 stored =
                unpremultiply(premultiply({static_cast<std::uint8_t>(x), 0, 0, 128}));
            ASSERT_NEAR(straight.g, css_channel(c.f(stored.r / 255.0, c.amount)), 2) << x;
        }
    }
}

TEST(ColorFilters, ChainsApplyInOrderAndReportTheirReach) {
    Filter f;
    // The order is visible in the result: inverting first would give 155, and doubling that would
    // clamp to 255 instead of 55.
    f.brightness(2).invert(1);
    Surface s(1, 1, {100, 100, 100, 255});
    apply_filter(s.view(), f);
    EXPECT_EQ(s.pixel(0, 0).r, 55);  // 255 − 200
    EXPECT_EQ(f.reach(), 0);
    EXPECT_GE(Filter{}.blur(4).reach(), 12);
}

}  // namespace
}  // namespace quillmoth::raster
