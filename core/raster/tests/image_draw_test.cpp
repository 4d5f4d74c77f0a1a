/*
 * Draws small images through translations, scalings and a rotation and checks single target
 * pixels. Whole-pixel moves and quarter turns must copy colours unchanged, while fractional shifts
 * and shrinking must weigh source pixels by the area they cover.
 */
#include "quillmoth/raster/image_draw.hpp"

#include <gtest/gtest.h>

namespace quillmoth::raster {
namespace {

Surface checker(int size, int cell) {
    Surface s(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            s.set_pixel(x, y, dark ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 255, 255});
        }
    }
    return s;
}

TEST(DrawImage, WholePixelTranslationCopiesExactly) {
    const Surface image = checker(4, 1);
    Surface target(6, 6);
    draw_image(target, image, Transform::translation(1, 2));
    EXPECT_EQ(target.pixel(1, 2), image.pixel(0, 0));
    EXPECT_EQ(target.pixel(4, 5), image.pixel(3, 3));
    EXPECT_EQ(target.pixel(0, 2), Rgba8{});
}

TEST(DrawImage, HalfPixelShiftBlendsNeighboursAndSoftensTheEdge) {
    Surface image(2, 1, {255, 255, 255, 255});
    image.set_pixel(1, 0, {0, 0, 0, 255});
    Surface target(4, 1);
    // The image now spans x = 0.5 to 2.5. Pixel 1 is half white and half black, 127.5 rounded to
    // 128, while pixels 0 and 2 are each half covered and so get alpha 128.
    draw_image(target, image, Transform::translation(0.5, 0));
    EXPECT_EQ(target.pixel(0, 0).a, 128);  // half covered
    EXPECT_EQ(target.pixel(1, 0), (Rgba8{128, 128, 128, 255}));
    EXPECT_EQ(target.pixel(2, 0).a, 128);
}

TEST(DrawImage, ShrinkingAveragesTheCoveredArea) {
    // A one-pixel checkerboard shrunk eight times must be flat grey, not aliased stripes.
    const Surface image = checker(64, 1);
    // Each target pixel covers 8 × 8 source pixels, 32 black and 32 white, which average 127.5.
    // Sampling single points instead would return pure black or white.
    const Surface small = resize_image(image, 8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Rgba8 p = small.pixel(x, y);
            EXPECT_NEAR(p.r, 128, 1) << x << "," << y;
            EXPECT_EQ(p.a, 255);
        }
    }
    // A checkerboard of 8-pixel cells keeps its cells exactly.
    const Surface cells = resize_image(checker(64, 8), 8, 8);
    EXPECT_EQ(cells.pixel(0, 0), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(cells.pixel(1, 0), (Rgba8{255, 255, 255, 255}));
}

TEST(DrawImage, RotationByAQuarterTurnMovesPixelsExactly) {
    Surface image(2, 1);
    image.set_pixel(0, 0, {255, 0, 0, 255});
    image.set_pixel(1, 0, {0, 255, 0, 255});
    Surface target(1, 2);
    // Quarter turn: image x runs down the target.
    draw_image(target, image, Transform{0, 1, -1, 0, 1, 0});
    EXPECT_EQ(target.pixel(0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(0, 1), (Rgba8{0, 255, 0, 255}));
}

}  // namespace
}  // namespace quillmoth::raster
