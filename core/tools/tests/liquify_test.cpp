/*
 * Runs the liquify stamp over a 41 × 41 picture and checks the result pixel by pixel. The red and
 * green channels grow with x and y, so a changed value shows which way the sampling point moved:
 * higher red means it moved right, lower red left. Most picture tests set up a stamp, pass it
 * through one helper that centres it on the middle pixel, and compare the output with the
 * untouched source. Strength, falloff weight and the stamp's pixel rectangle are also checked on
 * their own with plain numbers.
 */
#include "quillmoth/tools/liquify.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quillmoth::tools {
namespace {

// The odd size gives a true middle pixel, index 20, with 20 pixels on either side. At 6 levels per
// pixel the last index, 40, gives 240, which still fits a byte; a size above 43 would wrap.
constexpr int kSize = 41;
constexpr double kCentre = 20;

// A straight RGBA region whose red channel rises to the right and green channel downwards.
std::vector<std::uint8_t> gradient() {
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 6);
            p[1] = static_cast<std::uint8_t>(y * 6);
            p[2] = 90;
            p[3] = 255;
        }
    }
    return pixels;
}

// The output starts as zeros, so a result equal to the source proves that the unchanged pixels
// were written too. An empty baseline stands for having none.
std::vector<std::uint8_t> distort(const std::vector<std::uint8_t>& source, const LiquifyStamp& s,
                                  const std::vector<std::uint8_t>& baseline = {}) {
    std::vector<std::uint8_t> out(source.size());
    distortLiquifyRegion(source, out, kSize, kSize, kCentre, kCentre, s, baseline);
    return out;
}

int red(const std::vector<std::uint8_t>& p, int x, int y) {
    return p[(y * kSize + x) * 4];
}

// The strength is amount × (1 − pressure + pressure × pen). For 0.5 and 0.2 that is 0.5 + 0.1 =
// 0.6. With the pressure setting at 0 the pen has no say. The last row shows both limits: pressure
// 2 and amount 3 count as 1, which leaves the pen's 0.3.
TEST(Liquify, StrengthMixesPenPressureByThePressureSetting) {
    struct Case {
        double pressure, pen, amount, strength;
    };
    for (const Case c :
         {Case{0, 0.2, 1, 1}, Case{0, 1, 1, 1}, Case{1, 1, 1, 1}, Case{1, 0.3, 1, 0.3},
          Case{0.5, 0.2, 1, 0.6}, Case{1, 1, 0.5, 0.5}, Case{2, 0.3, 3, 0.3}}) {
        LiquifyStamp s;
        s.pressure = c.pressure;
        s.pointerPressure = c.pen;
        s.amount = c.amount;
        EXPECT_NEAR(liquifyStrength(s), c.strength, 1e-12) << c.pressure << ' ' << c.pen;
    }
}

TEST(Liquify, WeightIsFullAtTheCentreAndZeroAtTheRim) {
    EXPECT_EQ(liquifyWeight(0, 10, 0.8), 0.8);
    EXPECT_EQ(liquifyWeight(10, 10, 1), 0);
    EXPECT_EQ(liquifyWeight(12, 10, 1), 0);
    EXPECT_NEAR(liquifyWeight(5, 10, 1), 0.5, 1e-12);  // smoothstep(0.5)
}

TEST(Liquify, EveryModeLeavesPixelsAtOrBeyondTheRadiusAlone) {
    const auto source = gradient();
    for (const char* id : {"push", "twirl-left", "twirl-right", "pinch", "expand", "crystals",
                           "edge", "reconstruct"}) {
        LiquifyStamp s;
        s.mode = *liquifyModeFromId(id);
        s.radius = 10;
        s.distortion = 0.7;
        s.dirX = 0.3;
        s.dirY = -2;
        // Reconstruct changes nothing without a baseline, so one is passed in every mode. Its
        // value 7 is no multiple of 6 and so differs from the gradient's red.
        std::vector<std::uint8_t> baseline(source.size(), 7);
        const auto out = distort(source, s, baseline);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The rim itself belongs to the outside: pixel (30, 20) lies exactly 10 away and
                // must keep its colour.
                if (std::hypot(x - kCentre, y - kCentre) < 10) continue;
                ASSERT_EQ(red(out, x, y), red(source, x, y)) << id << " at " << x << ',' << y;
            }
        }
        // Without this check a mode that did nothing would pass the loop above.
        EXPECT_NE(out, source) << id;
        EXPECT_EQ(liquifyModeId(s.mode), id);
    }
    EXPECT_FALSE(liquifyModeFromId("smudge"));
}

TEST(Liquify, PushMovesThePictureAlongTheDrag) {
    const auto source = gradient();
    LiquifyStamp s;
    s.mode = LiquifyMode::push;
    s.radius = 10;
    s.pressure = 0;
    s.dirX = 5;  // not normalised
    s.dirY = 0;
    const auto out = distort(source, s);
    // The centre takes the colour from 0.22 × R = 2.2 pixels to its left.
    EXPECT_EQ(red(out, 20, 20), static_cast<int>(std::floor((20 - 2.2) * 6 + 0.5)));
    EXPECT_LT(red(out, 22, 20), red(source, 22, 20));
    EXPECT_EQ(out[(20 * kSize + 20) * 4 + 1], 120);  // no vertical movement
    s.dirX = 0;
    s.dirY = 0;  // a zero direction counts as length 1 and moves nothing
    EXPECT_EQ(distort(source, s), source);
}

TEST(Liquify, PinchPullsFromOutsideAndExpandFromInside) {
    const auto source = gradient();
    LiquifyStamp s;
    s.radius = 10;
    s.mode = LiquifyMode::pinch;
    // Pixel 24 is 4 to the right of the centre. Pinch samples further out, where red is higher;
    // expand samples nearer the centre, where it is lower.
    EXPECT_GT(red(distort(source, s), 24, 20), red(source, 24, 20));
    s.mode = LiquifyMode::expand;
    EXPECT_LT(red(distort(source, s), 24, 20), red(source, 24, 20));
}

TEST(Liquify, ReconstructBlendsTowardTheBaseline) {
    const auto source = gradient();
    const std::vector<std::uint8_t> baseline(source.size(), 200);
    LiquifyStamp s;
    s.mode = LiquifyMode::reconstruct;
    s.radius = 10;
    s.pressure = 0;
    const auto out = distort(source, s, baseline);
    // The blend is the weight times 1.6, capped at 1, so the area around the centre reaches the
    // baseline completely.
    EXPECT_EQ(red(out, 20, 20), 200);  // full strength at the centre: r = min(1, 1.6)
    // Halfway out w = 0.5, r = 0.8.
    EXPECT_EQ(red(out, 25, 20), static_cast<int>(std::floor(150 * 0.2 + 200 * 0.8 + 0.5)));
    EXPECT_EQ(distort(source, s), source);  // no baseline: unchanged
    s.amount = 0;
    EXPECT_EQ(distort(source, s, baseline), source);  // no strength: unchanged
}

TEST(Liquify, SamplesOutsideTheRegionAreTransparent) {
    std::vector<std::uint8_t> source(kSize * kSize * 4, 255);
    LiquifyStamp s;
    s.mode = LiquifyMode::push;
    s.radius = 30;
    s.pressure = 0;
    std::vector<std::uint8_t> out(source.size());
    // The centre sits on the left edge: pushing right samples beyond it.
    distortLiquifyRegion(source, out, kSize, kSize, 0, kCentre, s);
    // The sample lies 0.22 × 30 = 6.6 pixels left of column 0. The source is opaque throughout, so
    // repeating the edge pixel would give 255 here.
    EXPECT_EQ(out[(20 * kSize + 0) * 4 + 3], 0);
}

TEST(Liquify, RegionIsTheStampSquareClampedToTheSurface) {
    // The square gets a margin: left is floor(40.5) − 1 = 39 and right is ceil(60.5) + 2 = 63.
    // Right and bottom are exclusive, as the clamped bottom of 100 on a surface 100 high shows.
    const LiquifyRegion inside = liquifyRegion(50.5, 40, 10, 200, 100);
    EXPECT_EQ(inside.left, 39);
    EXPECT_EQ(inside.top, 29);
    EXPECT_EQ(inside.right, 63);
    EXPECT_EQ(inside.bottom, 52);
    const LiquifyRegion corner = liquifyRegion(2, 98, 10, 200, 100);
    EXPECT_EQ(corner.left, 0);
    EXPECT_EQ(corner.bottom, 100);
    EXPECT_TRUE(liquifyRegion(-50, 40, 10, 200, 100).empty());
    // A centre this large does not fit an integer, so it has to be limited before it is converted.
    EXPECT_TRUE(liquifyRegion(1e300, 40, 10, 200, 100).empty());
}

}  // namespace
}  // namespace quillmoth::tools
