/*
 * Tests the 8-bit arithmetic under premultiplied colour: the rounded product over its whole input
 * range, then the trip to premultiplied form and back.
 */
#include "quillmoth/raster/pixel.hpp"

#include <gtest/gtest.h>

namespace quillmoth::raster {
namespace {

TEST(MulDiv255, MatchesRoundedDivisionForEveryPair) {
    for (std::uint32_t x = 0; x < 256; ++x) {
        for (std::uint32_t a = 0; a < 256; ++a) {
            // Adds one half before dividing, kept in integers by doubling: 1 × 128 gives 511 / 510
            // = 1, while 1 × 127 gives 509 / 510 = 0.
            const auto expected = static_cast<std::uint8_t>((x * a * 2 + 255) / 510);
            ASSERT_EQ(mul_div_255(x, a), expected) << x << " * " << a;
        }
    }
}

TEST(Premultiply, RoundTripsWithinOneStepOfTheAlphaGrid) {
    for (std::uint32_t a = 1; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; c += 5) {
            const Rgba8 straight{static_cast<std::uint8_t>(c), 0, 255,
                                 static_cast<std::uint8_t>(a)};
            const Rgba8 back = unpremultiply(premultiply(straight));
            // Premultiplying quantises to a/255 steps; coming back may land half a step away.
            const int tolerance = static_cast<int>(255 / a / 2 + 1);
            ASSERT_LE(std::abs(int{back.r} - int{straight.r}), tolerance) << c << " at alpha " << a;
            ASSERT_EQ(back.a, straight.a);
        }
    }
}

TEST(Unpremultiply, TransparentIsTransparentBlack) {
    EXPECT_EQ(unpremultiply(Rgba8{10, 20, 30, 0}), Rgba8{});
    EXPECT_EQ(unpremultiply(Rgba8{255, 255, 255, 255}), (Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace quillmoth::raster
