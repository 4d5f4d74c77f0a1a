/*
 * Strokes paths and compares the covered area, the sum of alpha in whole pixels, with areas worked
 * out by geometry. Areas catch errors in caps, joins and width at any angle, and single pixels are
 * checked where a hole or a missing corner could go unnoticed in a sum. Most tolerances are
 * relative or a fraction of a pixel, because edge coverage is rounded to 8 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quillmoth/raster/canvas.hpp"
#include "raster_test_support.hpp"

namespace quillmoth::raster {
namespace {

using testing::covered_area;
using testing::stroke_coverage;

TEST(Stroke, LineSegmentAreaForEachCap) {
    Path p;
    p.move_to(20.25, 30.5).line_to(80.75, 42.1);
    const double length = std::hypot(60.5, 11.6);
    const double w = 9;
    // Round caps add two half discs, together one disc of diameter w. Square caps extend each end
    // by w / 2, so the length grows by w.
    const struct {
        LineCap cap;
        double expected;
    } cases[] = {{LineCap::butt, length * w},
                 {LineCap::round, length * w + std::numbers::pi * w * w / 4},
                 {LineCap::square, (length + w) * w}};
    for (const auto& c : cases) {
        const double area = covered_area(stroke_coverage(p, {w, c.cap}, 100, 80));
        EXPECT_NEAR(area / c.expected, 1.0, 0.004) << static_cast<int>(c.cap);
    }
}

TEST(Stroke, RoundCappedQuadraticCoversItsSweptArea) {
    const Point a{10, 70};
    const Point ctl{60, -20};
    const Point b{120, 60};
    Path p;
    p.move_to(a).quad_to(ctl, b);
    // Sums 10,000 short chords as a reference for the curve's length. Length times width equals
    // the swept area as long as the stroke does not overlap itself, and the two round ends add one
    // disc.
    double length = 0;
    Point prev = a;
    for (int i = 1; i <= 10000; ++i) {
        const double t = i / 10000.0;
        const Point q{(1 - t) * (1 - t) * a.x + 2 * (1 - t) * t * ctl.x + t * t * b.x,
                      (1 - t) * (1 - t) * a.y + 2 * (1 - t) * t * ctl.y + t * t * b.y};
        length += std::hypot(q.x - prev.x, q.y - prev.y);
        prev = q;
    }
    for (const double w : {1.5, 6.0, 14.0}) {
        const double expected = length * w + std::numbers::pi * w * w / 4;
        const double area =
            covered_area(stroke_coverage(p, {w, LineCap::round, LineJoin::round}, 140, 90));
        EXPECT_NEAR(area / expected, 1.0, 0.01) << "width " << w;
    }
}

TEST(Stroke, ClosedSquareMakesAFrameWithMiteredCorners) {
    Path p;
    p.rect({10, 10, 50, 50});
    const Surface s = stroke_coverage(p, {4, LineCap::butt, LineJoin::miter}, 60, 60);
    // A width of 4 reaches 2 to each side of the outline: the outer square runs from 8 to 52 and
    // the hole from 12 to 48, so 1936 − 1296 = 640.
    EXPECT_NEAR(covered_area(s), 44 * 44 - 36 * 36, 0.5);
    EXPECT_EQ(s.pixel(8, 8).a, 255);  // the mitered corner
    EXPECT_EQ(s.pixel(30, 30).a, 0);  // the hole
    const Surface bevel = stroke_coverage(p, {4, LineCap::butt, LineJoin::bevel}, 60, 60);
    // Each mitered corner is a 2 × 2 square outside the path. A bevel cuts off half of it, 2 per
    // corner, and a round join keeps a quarter disc of area π, losing 4 − π.
    EXPECT_NEAR(covered_area(bevel), 44 * 44 - 36 * 36 - 4 * 2, 0.5);
    const Surface round = stroke_coverage(p, {4, LineCap::butt, LineJoin::round}, 60, 60);
    EXPECT_NEAR(covered_area(round), 44 * 44 - 36 * 36 - 4 * (4 - std::numbers::pi), 0.5);
}

TEST(Stroke, MiterLimitBevelsSharpCorners) {
    // A corner of about 10.9°: its miter is 10.5 line widths long.
    Path p;
    p.move_to(10, 50).line_to(90, 50).line_to(10, 34.55);
    // The limits 10 and 11 lie on either side of the 10.5 ratio, so the first must fall back to a
    // bevel and the second must keep the tip. That tip adds about 41 pixels of area, well above
    // the 10 required.
    const double limited =
        covered_area(stroke_coverage(p, {4, LineCap::butt, LineJoin::miter, 10}, 140, 100));
    const double unlimited =
        covered_area(stroke_coverage(p, {4, LineCap::butt, LineJoin::miter, 11}, 140, 100));
    const double bevel =
        covered_area(stroke_coverage(p, {4, LineCap::butt, LineJoin::bevel}, 140, 100));
    EXPECT_NEAR(limited, bevel, 0.01);
    EXPECT_GT(unlimited, bevel + 10);
}

TEST(Stroke, ZeroLengthSegmentsDrawDotsOnlyWithRoundOrSquareCaps) {
    Path p;
    // A segment of no length has no direction, yet its caps still draw: a disc of radius 5 or a 10
    // × 10 square. The lone move_to below has no segment, so even round caps draw nothing.
    p.move_to(20, 20).line_to(20, 20);
    EXPECT_NEAR(covered_area(stroke_coverage(p, {10, LineCap::round}, 40, 40)),
                std::numbers::pi * 25, 0.3);
    EXPECT_NEAR(covered_area(stroke_coverage(p, {10, LineCap::square}, 40, 40)), 100, 0.01);
    EXPECT_EQ(covered_area(stroke_coverage(p, {10, LineCap::butt}, 40, 40)), 0);
    Path lone;
    lone.move_to(20, 20);
    EXPECT_EQ(covered_area(stroke_coverage(lone, {10, LineCap::round}, 40, 40)), 0);
}

TEST(Stroke, SharpReversalsAndTinySegmentsLeaveNoHoles) {
    // A polyline that doubles back on itself, and a dense wiggle: every pixel along the centre
    // line must be fully covered.
    Path back;
    back.move_to(10, 20).line_to(60, 20).line_to(30, 20.5).line_to(70, 21);
    const Surface s = stroke_coverage(back, {6, LineCap::round, LineJoin::round}, 80, 40);
    for (int x = 12; x < 68; ++x) EXPECT_EQ(s.pixel(x, 20).a, 255) << x;
    Path wiggle;
    wiggle.move_to(10, 60);
    // Each step moves 0.3 across and 0.8 up or down, so the path turns sharply at every point
    // while staying well inside its own width of 8. The checked columns stop short of the butt
    // ends at 10 and 69.7.
    for (int i = 1; i < 200; ++i) wiggle.line_to(10 + i * 0.3, 60 + (i % 2 == 0 ? 0.4 : -0.4));
    const Surface w = stroke_coverage(wiggle, {8, LineCap::butt, LineJoin::miter}, 80, 80);
    for (int x = 11; x < 68; ++x) EXPECT_EQ(w.pixel(x, 60).a, 255) << x;
}

TEST(Stroke, WidthScalesWithTheTransform) {
    Path p;
    p.move_to(1, 1).line_to(9, 1);
    Surface s(100, 40);
    Canvas c(s.view());
    // The scale applies to the pen as well as the path: the line becomes 80 pixels long and its
    // width of 1 becomes 10.
    c.set_transform(Transform::scaling(10, 10));
    c.stroke(p, {1, LineCap::butt}, Paint::solid(Rgb8{0, 0, 0}));
    EXPECT_NEAR(covered_area(s), 80 * 10, 0.5);
}

}  // namespace
}  // namespace quillmoth::raster
