/*
 * Checks the surface types and the pixel transfer functions on surfaces a few pixels wide, so each
 * expected value can be worked out by hand. The Surface tests cover the cleared start state, views
 * that write into their parent's pixels, and copies that do not. The Pixels tests move byte blocks
 * and whole surfaces in and out across the edges, where reads give transparent pixels and writes
 * are dropped. Colours set or compared through Rgba8 are premultiplied; the straight form appears
 * only in byte vectors.
 */
#include "quillmoth/raster/surface.hpp"

#include <gtest/gtest.h>

namespace quillmoth::raster {
namespace {

TEST(Surface, StartsTransparentAndClearsToAColour) {
    Surface s(3, 2);
    EXPECT_EQ(s.pixel(2, 1), Rgba8{});
    s.clear({10, 20, 30, 40});
    EXPECT_EQ(s.pixel(0, 0), (Rgba8{10, 20, 30, 40}));
    EXPECT_EQ(s.pixel(2, 1), (Rgba8{10, 20, 30, 40}));
    EXPECT_TRUE(Surface(0, 5).empty());
    EXPECT_TRUE(Surface(-3, 5).empty());
}

TEST(Surface, ViewsShareThePixelsWithoutCopying) {
    Surface s(4, 4);
    const SurfaceView inner = s.view({1, 1, 2, 2});
    inner.fill({0, 0, 255, 255});
    EXPECT_EQ(s.pixel(1, 1), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(s.pixel(2, 2), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(s.pixel(0, 0), Rgba8{});
    // The 2 × 2 view starting at (1, 1) ends before column and row 3, so this corner stays
    // untouched.
    EXPECT_EQ(s.pixel(3, 3), Rgba8{});
    // A view is clipped to the surface, and a view of a view is offset from the inner corner.
    const SurfaceView edge = s.view({3, 3, 5, 5});
    EXPECT_EQ(edge.width(), 1);
    // Inner (1, 1) is surface (2, 2), the last pixel the fill reached.
    EXPECT_EQ(inner.sub({1, 1, 1, 1}).pixel(0, 0), (Rgba8{0, 0, 255, 255}));
}

TEST(Surface, CopiesAreIndependentValues) {
    Surface a(2, 2, {1, 2, 3, 4});
    Surface b = a;
    b.set_pixel(0, 0, {9, 9, 9, 9});
    EXPECT_EQ(a.pixel(0, 0), (Rgba8{1, 2, 3, 4}));
    EXPECT_NE(a, b);
    const Surface c = Surface::copy_of(a.view({1, 0, 1, 2}));
    EXPECT_EQ(c.width(), 1);
    EXPECT_EQ(c.pixel(0, 1), (Rgba8{1, 2, 3, 4}));
}

TEST(Pixels, ReadAndWriteInBothAlphaForms) {
    Surface s(2, 1);
    const std::vector<std::uint8_t> straight = {255, 0, 0, 128, 10, 20, 30, 255};
    write_pixels(s.view(), 0, 0, 2, 1, straight, AlphaForm::straight);
    // Storing premultiplies: 255 × 128 / 255 = 128. The opaque second pixel keeps its values, so
    // the straight read below returns the input exactly.
    EXPECT_EQ(s.pixel(0, 0), (Rgba8{128, 0, 0, 128}));
    EXPECT_EQ(read_pixels(s.view(), s.bounds(), AlphaForm::straight), straight);
    EXPECT_EQ(read_pixels(s.view(), {0, 0, 1, 1}, AlphaForm::premultiplied),
              (std::vector<std::uint8_t>{128, 0, 0, 128}));
}

TEST(Pixels, OutsideTheSurfaceReadsTransparentAndWritesAreDropped) {
    Surface s(2, 2, {50, 50, 50, 255});
    // The rectangle covers x -1..0 and y 1..2, so only (0, 1) lies on the surface and it comes
    // second in the first row.
    const auto read = read_pixels(s.view(), {-1, 1, 2, 2}, AlphaForm::premultiplied);
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 50, 50, 50, 255,  // row 1
                                                0, 0, 0, 0, 0,  0,  0,  0};
    EXPECT_EQ(read, expected);
    const std::vector<std::uint8_t> block(4 * 3 * 3, 255);
    write_pixels(s.view(), 1, 1, 3, 3, block, AlphaForm::premultiplied);
    EXPECT_EQ(s.pixel(1, 1), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(s.pixel(0, 1), (Rgba8{50, 50, 50, 255}));
    // The block holds 36 bytes while 2 × 2 pixels need 16; a size that does not match is rejected.
    EXPECT_THROW(write_pixels(s.view(), 0, 0, 2, 2, block, AlphaForm::straight),
                 std::invalid_argument);
}

TEST(Pixels, CopyPixelsPlacesASourceAndDropsWhatFallsOutside) {
    Surface target(3, 3);
    const Surface source(2, 2, {7, 7, 7, 7});
    // With this offset only source pixel (0, 1) lands on the target, at (2, 0).
    copy_pixels(source, target, 2, -1);
    EXPECT_EQ(target.pixel(2, 0), (Rgba8{7, 7, 7, 7}));
    EXPECT_EQ(target.pixel(1, 0), Rgba8{});
    EXPECT_EQ(target.pixel(2, 1), Rgba8{});
}

}  // namespace
}  // namespace quillmoth::raster
