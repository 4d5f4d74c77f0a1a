#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quillmoth/raster/canvas.hpp"
#include "raster_test_support.hpp"

namespace quillmoth::raster {
namespace {

using testing::covered_area;
using testing::fill_coverage;

Path pentagram(Point c, double r) {
    Path p;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        const Point q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        if (i == 0) {
            p.move_to(q);
        } else {
            p.line_to(q);
        }
    }
    return p.close();
}

TEST(Fill, DiscCoverageMatchesItsAreaWithinHalfAPercent) {
    const struct {
        Point center;
        double radius;
    } cases[] = {{{20.3, 20.7}, 4.0}, {{30.5, 30.5}, 9.25}, {{70.1, 64.9}, 47.5}, {{80, 80}, 75}};
    for (const auto& c : cases) {
        Path p;
        p.circle(c.center, c.radius);
        const double area = covered_area(fill_coverage(p, 160, 160));
        const double expected = std::numbers::pi * c.radius * c.radius;
        EXPECT_NEAR(area / expected, 1.0, 0.005) << "radius " << c.radius;
    }
}

TEST(Fill, AxisAlignedRectanglesCoverWholeAndPartialPixelsExactly) {
    Path p;
    p.rect({2, 1, 6, 3});
    Surface s = fill_coverage(p, 8, 4);
    EXPECT_EQ(s.pixel(2, 1).a, 255);
    EXPECT_EQ(s.pixel(5, 2).a, 255);
    EXPECT_EQ(s.pixel(1, 1).a, 0);
    EXPECT_EQ(s.pixel(6, 1).a, 0);
    EXPECT_EQ(s.pixel(2, 3).a, 0);
    Path half;
    half.rect({1.5, 0.25, 3.5, 1});
    s = fill_coverage(half, 8, 4);
    EXPECT_EQ(s.pixel(1, 0).a, 96);   // 0.5 × 0.75
    EXPECT_EQ(s.pixel(2, 0).a, 191);  // 0.75
    EXPECT_EQ(s.pixel(3, 0).a, 96);
}

TEST(Fill, AShapeAndItsComplementTileWithoutSeamsOrOverlaps) {
    Path star = pentagram({40.3, 41.7}, 33);
    Path disc;
    disc.circle({40.3, 41.7}, 17.2);
    const Path shapes[] = {star, disc};
    for (const Path& shape : shapes) {
        Path complement;
        complement.rect({0, 0, 80, 80});
        complement.add_path(shape);
        const Surface a = fill_coverage(shape, 80, 80, FillRule::even_odd);
        const Surface b = fill_coverage(complement, 80, 80, FillRule::even_odd);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                const int sum = a.pixel(x, y).a + b.pixel(x, y).a;
                // Each side is rounded to 8 bits once, so the pair may miss by one step.
                ASSERT_NEAR(sum, 255, 1) << x << "," << y;
            }
        }
    }
}

TEST(Fill, NonZeroFillsTheCentreOfASelfCrossingStarAndEvenOddLeavesItOpen) {
    const Path star = pentagram({50, 50}, 40);
    const Surface nonzero = fill_coverage(star, 100, 100, FillRule::nonzero);
    const Surface even_odd = fill_coverage(star, 100, 100, FillRule::even_odd);
    EXPECT_EQ(nonzero.pixel(50, 50).a, 255);
    EXPECT_EQ(even_odd.pixel(50, 50).a, 0);
    // A point within a tip is inside once under both rules.
    EXPECT_EQ(nonzero.pixel(50, 14).a, 255);
    EXPECT_EQ(even_odd.pixel(50, 14).a, 255);
    // The inner pentagon's area is the whole difference.
    const double inner_radius =
        40 * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    const double pentagon = 2.5 * inner_radius * inner_radius * std::sin(2 * std::numbers::pi / 5);
    EXPECT_NEAR(covered_area(nonzero) - covered_area(even_odd), pentagon, 0.01 * pentagon);
}

TEST(Fill, ShapesReachingPastTheSurfaceStillWindTheInside) {
    Path p;
    p.rect({-50, -50, 5.5, 200});  // left edge far outside, right edge inside
    const Surface s = fill_coverage(p, 10, 10);
    EXPECT_EQ(s.pixel(0, 0).a, 255);
    EXPECT_EQ(s.pixel(4, 9).a, 255);
    EXPECT_EQ(s.pixel(5, 5).a, 128);
    EXPECT_EQ(s.pixel(6, 5).a, 0);
}

TEST(Fill, ClippingAtTheSurfaceEdgesDoesNotChangeCoverage) {
    // The same shapes drawn whole on a larger surface and cut by the edges of a smaller one must
    // agree pixel for pixel where they overlap.
    Path shapes;
    shapes.circle({3.3, 20.2}, 17.5);
    shapes.add_path(pentagram({36.1, 5.4}, 19));
    shapes.move_to(-12, 30).line_to(52, 38).line_to(10, 49).close();
    const Surface cut = fill_coverage(shapes, 40, 40);
    const Surface whole =
        fill_coverage(shapes.transformed(Transform::translation(30, 30)), 100, 100);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(cut.pixel(x, y), whole.pixel(x + 30, y + 30)) << x << "," << y;
    }
}

TEST(Fill, CurvesFollowTheTransformAndStaySmoothWhenMagnified) {
    // A unit circle scaled 300 times must still be within half a percent of its area.
    Path unit;
    unit.circle({0, 0}, 1);
    Surface s(700, 700);
    Canvas c(s.view());
    c.set_transform(Transform::scaling(300, 300).then(Transform::translation(350, 350)));
    c.fill(unit, Paint::solid(Rgb8{0, 0, 0}));
    EXPECT_NEAR(covered_area(s) / (std::numbers::pi * 300 * 300), 1.0, 0.001);
}

TEST(Fill, RoundedRectanglesAndEllipsesHaveTheirAreas) {
    Path rr;
    rr.round_rect({10, 10, 110, 60}, 12);
    EXPECT_NEAR(covered_area(fill_coverage(rr, 120, 70)), 100 * 50 - (4 - std::numbers::pi) * 144,
                5.0);
    Path e;
    e.add_ellipse({60, 35}, 50, 20);
    EXPECT_NEAR(covered_area(fill_coverage(e, 120, 70)), std::numbers::pi * 1000, 5.0);
    // An oversized radius is limited to half the shorter side (a stadium).
    Path stadium;
    stadium.round_rect({10, 10, 110, 30}, 100);
    EXPECT_NEAR(covered_area(fill_coverage(stadium, 120, 40)), 80 * 20 + std::numbers::pi * 100,
                2.0);
}

TEST(Fill, ArcToRoundsACornerTangentially) {
    // A square with one corner rounded by radius 10 loses (1 − π/4)·100 of its area.
    Path p;
    p.move_to(10, 10).line_to(60, 10).arc_to({60, 60}, {10, 60}, 10).line_to(10, 60).close();
    const double expected = 50 * 50 - (1 - std::numbers::pi / 4) * 100;
    EXPECT_NEAR(covered_area(fill_coverage(p, 70, 70)), expected, 1.0);
}

TEST(Mask, CoverageMaskHoldsThePathsCoverageInsideItsArea) {
    Path p;
    p.rect({2.5, 0, 10, 4});
    const Mask m = coverage_mask(p, FillRule::nonzero, Transform::identity(), {0, 0, 6, 2});
    EXPECT_EQ(m.bounds(), (PixelRect{0, 0, 6, 2}));
    EXPECT_EQ(m.at(1, 0), 0);
    EXPECT_EQ(m.at(2, 1), 128);
    EXPECT_EQ(m.at(5, 1), 255);
    EXPECT_EQ(m.at(6, 1), 0);  // outside the area
}

}  // namespace
}  // namespace quillmoth::raster
