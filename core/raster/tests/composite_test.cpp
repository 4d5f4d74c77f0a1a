/*
 * Composites tiny surfaces and compares the premultiplied results exactly, so a change in rounding
 * fails as surely as a wrong blend formula.
 */
#include "quillmoth/raster/composite.hpp"

#include <gtest/gtest.h>

namespace quillmoth::raster {
namespace {

TEST(Composite, SourceOverWithGlobalAlpha) {
    Surface target(2, 1, {0, 0, 255, 255});
    const Surface source(1, 1, {255, 0, 0, 255});
    // Half of opaque red premultiplies to {128, 0, 0, 128}, and the blue beneath keeps 255 × (255
    // − 128) / 255 = 127.
    composite(target, source, 1, 0, {BlendMode::source_over, 0.5F});
    EXPECT_EQ(target.pixel(0, 0), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(target.pixel(1, 0), (Rgba8{128, 0, 127, 255}));
}

TEST(Composite, DestinationOverPaintsUnderneath) {
    Surface target(1, 1, {100, 0, 0, 128});
    const Surface white(1, 1, {255, 255, 255, 255});
    // The target's alpha leaves 255 − 128 = 127 of room, so white adds 127 to every channel: red
    // becomes 100 + 127 = 227.
    composite(target, white, 0, 0, {BlendMode::destination_over});
    EXPECT_EQ(target.pixel(0, 0), (Rgba8{227, 127, 127, 255}));
}

TEST(Composite, ModesThatReachOutsideTheSourceClearTheRest) {
    Surface target(3, 1, {9, 9, 9, 255});
    const Surface source(1, 1, {0, 0, 0, 255});
    composite(target, source, 1, 0, {BlendMode::destination_in});
    EXPECT_EQ(target.pixel(0, 0), Rgba8{});
    EXPECT_EQ(target.pixel(1, 0), (Rgba8{9, 9, 9, 255}));
    EXPECT_EQ(target.pixel(2, 0), Rgba8{});
}

TEST(Composite, SourceOffTheTargetIsClipped) {
    Surface target(2, 2);
    const Surface source(2, 2, {1, 1, 1, 1});
    // The source spans columns −1 to 0 and rows 1 to 2, so (0, 1) is the one pixel both surfaces
    // share.
    composite(target, source, -1, 1);
    EXPECT_EQ(target.pixel(0, 1), (Rgba8{1, 1, 1, 1}));
    EXPECT_EQ(target.pixel(1, 1), Rgba8{});
    EXPECT_EQ(target.pixel(0, 0), Rgba8{});
}

}  // namespace
}  // namespace quillmoth::raster
