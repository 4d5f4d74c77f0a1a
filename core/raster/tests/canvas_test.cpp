/*
 * Draws small scenes through Canvas and compares single pixels with values worked out by hand.
 * Most scenes follow one pattern: make a surface, wrap its view in a canvas, set a clip or
 * transform, paint, then read the surface back. The canvas draws straight into the surface's
 * memory, so no flush is needed before reading. Expected colours are premultiplied, which is why
 * half-transparent white reads as 128 in red as well as in alpha.
 */
#include "quillmoth/raster/canvas.hpp"

#include <gtest/gtest.h>

#include "raster_test_support.hpp"

namespace quillmoth::raster {
namespace {

using testing::covered_area;

Path rect_path(Rect r) {
    Path p;
    p.rect(r);
    return p;
}

TEST(Canvas, ClipsCombine) {
    Surface s(20, 20);
    Canvas c(s.view());
    c.clip(rect_path({0, 0, 10, 20}));
    c.clip(rect_path({0, 0, 20, 10}));
    c.paint(Paint::solid(Rgb8{255, 0, 0}));
    EXPECT_EQ(s.pixel(5, 5), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(s.pixel(15, 5), Rgba8{});
    EXPECT_EQ(s.pixel(5, 15), Rgba8{});
    // Clips intersect: the 10 × 20 and 20 × 10 areas share a 10 × 10 square, hence 100.
    EXPECT_EQ(covered_area(s), 100);
    c.reset_clip();
    // This square lies outside both earlier clips, so it shows up only if the reset dropped them.
    c.fill_rect({15, 15, 16, 16}, Paint::solid(Rgb8{0, 0, 255}));
    EXPECT_EQ(s.pixel(15, 15), (Rgba8{0, 0, 255, 255}));
}

TEST(Canvas, SoftClipEdgesScaleTheDrawing) {
    Surface s(4, 1);
    Canvas c(s.view());
    c.clip(rect_path({0, 0, 1.5, 1}));
    c.paint(Paint::solid(Rgb8{255, 255, 255}));
    EXPECT_EQ(s.pixel(0, 0).a, 255);
    // The clip ends at 1.5, so pixel 1 is half covered: 0.5 · 255 = 127.5, rounded to 128.
    EXPECT_EQ(s.pixel(1, 0).a, 128);
    EXPECT_EQ(s.pixel(2, 0).a, 0);
}

TEST(Canvas, SaveAndRestoreKeepTransformAndClip) {
    Surface s(10, 10);
    Canvas c(s.view());
    c.save();
    c.concat(Transform::translation(5, 5));
    c.clip(rect_path({0, 0, 2, 2}));
    c.restore();
    EXPECT_EQ(c.transform(), Transform::identity());
    EXPECT_FALSE(c.clip_mask().has_value());
    c.restore();  // an unmatched restore is ignored
}

TEST(Canvas, DestinationInKeepsOnlyWhatTheShapeCoversInsideTheClip) {
    Surface s(10, 1, {0, 0, 200, 200});
    Canvas c(s.view());
    c.clip(rect_path({0, 0, 8, 1}));
    // This mode scales the backdrop by the source alpha, which is 0 beyond the shape. The fill
    // must therefore touch the entire clip and not just columns 2 and 3.
    c.fill_rect({2, 0, 4, 1}, Paint::solid(Rgb8{0, 0, 0}).with_mode(BlendMode::destination_in));
    EXPECT_EQ(s.pixel(0, 0), Rgba8{});                  // cleared: outside the shape
    EXPECT_EQ(s.pixel(2, 0), (Rgba8{0, 0, 200, 200}));  // kept
    EXPECT_EQ(s.pixel(9, 0), (Rgba8{0, 0, 200, 200}));  // outside the clip, untouched
}

TEST(Canvas, DestinationOutErasesByCoverageAndAlpha) {
    Surface s(4, 1, {255, 255, 255, 255});
    Canvas c(s.view());
    c.fill_rect({0, 0, 1.5, 1},
                Paint::solid(Rgb8{0, 0, 0}, 0.5F).with_mode(BlendMode::destination_out));
    // Full coverage at alpha 0.5 leaves about half of 255, and the test pins 127. The next pixel
    // is half covered, so 0.5 · 0.5 = 0.25 is erased and 191.25 remains, giving 191.
    EXPECT_EQ(s.pixel(0, 0).a, 127);
    EXPECT_EQ(s.pixel(1, 0).a, 191);
    EXPECT_EQ(s.pixel(2, 0).a, 255);
}

TEST(Canvas, RadialGradientRunsFromTheInnerToTheOuterRadius) {
    Surface s(41, 1);
    Canvas c(s.view());
    // The centre sits on the centre of pixel 0, so pixel x is exactly x away from it. Pixel 20
    // gives (20 − 10) / (30 − 10) = 0.5.
    RadialGradient g{{0.5, 0.5}, 10, 30, {{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}}};
    c.paint(Paint::radial(g));
    EXPECT_EQ(s.pixel(5, 0), (Rgba8{255, 0, 0, 255}));     // inside r0: first stop
    EXPECT_EQ(s.pixel(20, 0), (Rgba8{128, 0, 128, 255}));  // half way
    EXPECT_EQ(s.pixel(35, 0), (Rgba8{0, 0, 255, 255}));    // beyond r1: last stop
}

TEST(Canvas, GradientFadingToTransparentStaysPremultiplied) {
    Surface s(21, 1);
    Canvas c(s.view());
    RadialGradient g{{0.5, 0.5}, 0, 20, {{0, {255, 255, 255, 255}}, {1, {0, 0, 0, 0}}}};
    c.paint(Paint::radial(g));
    const Rgba8 mid = s.pixel(10, 0);
    EXPECT_EQ(mid.a, 128);
    // Blending straight colours first and premultiplying afterwards would give about 64 here.
    EXPECT_EQ(mid.r, 128);  // white at half alpha, not a darkened grey
}

TEST(Canvas, PatternsRepeatUnderTheirTransform) {
    Surface tile(2, 2);
    tile.set_pixel(0, 0, {255, 0, 0, 255});
    tile.set_pixel(1, 0, {0, 255, 0, 255});
    tile.set_pixel(0, 1, {0, 0, 255, 255});
    tile.set_pixel(1, 1, {255, 255, 255, 255});
    Surface s(8, 8);
    Canvas c(s.view());
    c.paint(Paint::pattern({tile.view(), Transform::translation(1, 0), true, Sampling::smooth}));
    for (int y = 0; y < 8; ++y) {
        // Moving the tile right by 1 puts texel x − 1 at pixel x. Modulo 2 that equals x + 1,
        // which avoids a negative index at x = 0.
        for (int x = 0; x < 8; ++x) ASSERT_EQ(s.pixel(x, y), tile.pixel((x + 1) % 2, y % 2));
    }
    // Doubled in size, each texel covers 2 × 2 pixels (sampled on texel centres: exact).
    Surface big(8, 8);
    Canvas(big.view())
        .paint(Paint::pattern({tile.view(), Transform::scaling(2, 2), true, Sampling::nearest}));
    EXPECT_EQ(big.pixel(2, 0), (Rgba8{0, 255, 0, 255}));
    // Pixel (5, 7) halves to texel (2, 3), which wraps to (0, 1).
    EXPECT_EQ(big.pixel(5, 7), tile.pixel(0, 1));
}

TEST(Canvas, FilterRunsOnTheDrawingBeforeItIsComposited) {
    Surface s(60, 60, {255, 255, 255, 255});
    Canvas c(s.view());
    // Blurred black square at half alpha: the alpha applies after the blur.
    c.fill_rect({20, 20, 40, 40}, Paint::solid(Rgb8{0, 0, 0}, 0.5F).with_filter(Filter{}.blur(3)));
    EXPECT_EQ(s.pixel(30, 30), (Rgba8{127, 127, 127, 255}));  // centre keeps full darkness × 0.5
    // Pixel 20 is the first column inside the square, so without the blur it would be about 127.
    EXPECT_LT(s.pixel(20, 30).r, 255 - 40);                   // the edge is soft
    EXPECT_GT(s.pixel(20, 30).r, 127 + 40);
    EXPECT_LT(s.pixel(17, 30).r, 255);  // blur reaches outside the square
    double darkness = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) darkness += 255 - s.pixel(x, y).r;
    }
    // A fully covered pixel at half alpha darkens white by about 127.5, so the sum counts covered
    // pixels: 20 · 20 = 400. The margin of 4 leaves room for rounding.
    EXPECT_NEAR(darkness / 127.5, 400, 4);  // the blur moves ink, it does not add or remove it
}

TEST(Canvas, DrawImageClipsAndKeepsExactPixelsOnWholePixelPlacements) {
    Surface image(3, 3, {10, 20, 30, 255});
    Surface s(6, 6);
    Canvas c(s.view());
    c.clip(rect_path({0, 0, 3, 6}));
    c.draw_image(image.view(), Transform::translation(2, 2));
    EXPECT_EQ(s.pixel(2, 2), (Rgba8{10, 20, 30, 255}));
    // The image spans columns 2 to 4, but the clip ends at 3, so only column 2 is drawn.
    EXPECT_EQ(s.pixel(3, 2), Rgba8{});
}

TEST(Canvas, FillMaskPaintsThroughCoverage) {
    // The mask starts at x = 1, so index 0 of its row is surface pixel 1. Coverage 51 is 51 / 255
    // = 0.2, which scales green and alpha alike.
    Mask m({1, 0, 2, 1});
    m.row(0)[0] = 255;
    m.row(0)[1] = 51;
    Surface s(4, 1);
    Canvas(s.view()).fill_mask(m, Paint::solid(Rgb8{0, 255, 0}));
    EXPECT_EQ(s.pixel(0, 0), Rgba8{});
    EXPECT_EQ(s.pixel(1, 0), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(s.pixel(2, 0), (Rgba8{0, 51, 0, 51}));
}

}  // namespace
}  // namespace quillmoth::raster
