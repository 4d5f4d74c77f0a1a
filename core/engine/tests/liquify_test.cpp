/*
 * Tests liquify on two levels: the engine's stroke calls, and the loop that decides where and when
 * stamps fall. Engine tests begin a stroke, apply stamps and end it; pixels change with the
 * stamps, but the undo step comes only at the end. Loop tests press, move, run frames and release
 * at given times, and a recorder notes the stamps instead of painting them. That lets spacing,
 * pacing and fading be checked as plain numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/liquify_stamp_loop.hpp"

namespace quillmoth::engine::testing {
namespace {

using tools::LiquifyMode;
using tools::LiquifyStamp;

// Vertical stripes four pixels wide, alternating dark red and light blue.
void paintStripes(EngineHarness& h, const std::string& id) {
    raster::Surface& s = *EngineInternals::mutableLayer(*h.engine, id)->canvas;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            s.set_pixel(x, y,
                        (x / 4) % 2 == 0 ? raster::Rgba8{150, 0, 0, 255}
                                         : raster::Rgba8{120, 180, 250, 255});
        }
    }
    h.engine->syncLayer(id);
}

// Fields not set here keep their defaults. A pressure of 0 still gives a stamp that changes
// pixels.
LiquifyStamp stampOf(LiquifyMode mode, double radius = 12) {
    LiquifyStamp s;
    s.mode = mode;
    s.radius = radius;
    s.pressure = 0;
    return s;
}

// Returns a copy, so it can be kept and compared after later stamps.
raster::Surface layerPixels(EngineHarness& h, const std::string& id) {
    return *h.engine->findLayer(id)->canvas;
}

TEST(LiquifyEngine, AStrokeIsOneUndoStepAndTheTextureFollows) {
    EngineHarness h(80, 60);
    paintStripes(h, "layer-1");
    const raster::Surface before = layerPixels(h, "layer-1");
    h.engine->applyLiquify(40, 30, stampOf(LiquifyMode::push));  // no stroke: nothing
    EXPECT_EQ(layerPixels(h, "layer-1"), before);

    ASSERT_TRUE(h.engine->beginLiquifyStroke());
    // Six overlapping stamps, at x = 30, 34 and so on up to 50, all in one stroke.
    for (double x = 30; x <= 50; x += 4) h.engine->applyLiquify(x, 30, stampOf(LiquifyMode::push));
    const raster::Surface after = layerPixels(h, "layer-1");
    EXPECT_NE(after, before);
    // Read before the stroke ends: the texture has to follow each stamp, not wait for the undo
    // step.
    const auto texture = h.compositor->texturePixels(h.engine->layers()[0].handle);
    EXPECT_TRUE(std::equal(texture.begin(), texture.end(), after.bytes().begin()));
    EXPECT_EQ(h.engine->history().depth(), 0U);
    h.engine->endLiquifyStroke();
    EXPECT_EQ(h.engine->history().depth(), 1U);
    h.engine->endLiquifyStroke();  // no pending stroke: nothing
    EXPECT_EQ(h.engine->history().depth(), 1U);

    h.engine->undo();
    EXPECT_EQ(layerPixels(h, "layer-1"), before);
    h.engine->redo();
    EXPECT_EQ(layerPixels(h, "layer-1"), after);
}

TEST(LiquifyEngine, APressDuringAPendingStrokeKeepsItsBaseSoUndoRestoresEverything) {
    EngineHarness h(80, 60);
    paintStripes(h, "layer-1");
    const raster::Surface before = layerPixels(h, "layer-1");
    ASSERT_TRUE(h.engine->beginLiquifyStroke());
    h.engine->applyLiquify(30, 30, stampOf(LiquifyMode::pinch));
    // The second begin succeeds but keeps the pixels saved by the first. With a new base, undo
    // would take back only the expand stamp and leave the pinch in place.
    ASSERT_TRUE(h.engine->beginLiquifyStroke());  // e.g. a press while the glide still runs
    h.engine->applyLiquify(50, 30, stampOf(LiquifyMode::expand));
    h.engine->endLiquifyStroke();
    EXPECT_EQ(h.engine->history().depth(), 1U);
    h.engine->undo();
    EXPECT_EQ(layerPixels(h, "layer-1"), before);
}

TEST(LiquifyEngine, AStrokeThatChangesNothingStillAddsAStep) {
    EngineHarness h(40, 30);
    // The step is added without comparing pixels, so even a stroke with no stamp counts.
    ASSERT_TRUE(h.engine->beginLiquifyStroke());
    h.engine->endLiquifyStroke();
    EXPECT_EQ(h.engine->history().depth(), 1U);
}

TEST(LiquifyEngine, OnlyRasterAndBackgroundLayersCanBeLiquified) {
    EngineHarness h(40, 30);
    h.engine->addLayer();
    const std::string id = h.ids()[1];
    // Sets one flag at a time and clears it before the next, so each refusal comes from that flag
    // alone.
    for (const auto flag : {&LayerMeta::isText, &LayerMeta::isShape, &LayerMeta::isReference}) {
        EngineInternals::mutableLayer(*h.engine, id)->*flag = true;
        EXPECT_FALSE(h.engine->beginLiquifyStroke());
        h.engine->captureLiquifyBaseline();
        EXPECT_FALSE(h.engine->liquifySession().hasBaseline(id));
        EngineInternals::mutableLayer(*h.engine, id)->*flag = false;
    }
    EXPECT_TRUE(h.engine->beginLiquifyStroke());
    // Every capture in the loop was refused, so this baseline was taken by beginning the stroke.
    EXPECT_TRUE(h.engine->liquifySession().hasBaseline(id));
}

TEST(LiquifyEngine, ReconstructRestoresTowardTheStartOfTheSession) {
    EngineHarness h(80, 60);
    paintStripes(h, "layer-1");
    const raster::Surface start = layerPixels(h, "layer-1");
    // Taken before both twirls. Reconstruct has to go back past the two strokes to this point, not
    // just to the start of the latest one.
    h.engine->captureLiquifyBaseline();
    for (int stroke = 0; stroke < 2; ++stroke) {
        h.engine->beginLiquifyStroke();
        h.engine->applyLiquify(40, 30, stampOf(LiquifyMode::twirlRight, 20));
        h.engine->endLiquifyStroke();
    }
    const raster::Surface twirled = layerPixels(h, "layer-1");
    // Makes sure the twirl moved something; otherwise the restored pixels would prove nothing.
    ASSERT_NE(twirled.pixel(44, 30), start.pixel(44, 30));

    h.engine->beginLiquifyStroke();
    h.engine->applyLiquify(40, 30, stampOf(LiquifyMode::reconstruct, 20));
    h.engine->endLiquifyStroke();
    // Full strength near the centre: r = min(1, 1.6 w) reaches 1 where w ≥ 0.625.
    for (int x = 37; x <= 43; ++x) EXPECT_EQ(h.pixel("layer-1", x, 30), start.pixel(x, 30)) << x;

    // A new session restores only toward its own start.
    h.engine->undo();
    h.engine->clearLiquifySession();
    h.engine->captureLiquifyBaseline();
    h.engine->beginLiquifyStroke();
    h.engine->applyLiquify(40, 30, stampOf(LiquifyMode::reconstruct, 20));
    h.engine->endLiquifyStroke();
    EXPECT_EQ(layerPixels(h, "layer-1"), twirled);
}

TEST(LiquifyEngine, StampsOnlyChangeTheirSquare) {
    EngineHarness h(200, 100);
    paintStripes(h, "layer-1");
    const raster::Surface before = layerPixels(h, "layer-1");
    h.engine->beginLiquifyStroke();
    LiquifyStamp s = stampOf(LiquifyMode::crystals, 10);
    s.distortion = 1;
    h.engine->applyLiquify(100.5, 50, s);
    const raster::Surface after = layerPixels(h, "layer-1");
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Skips pixels nearer than the radius of 10. At y = 50, x = 91 is 9.5 away and may
            // change, while x = 90 is 10.5 away and must not.
            if (std::hypot(x - 100.5, y - 50) < 10) continue;
            ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << ',' << y;
        }
    }
    EXPECT_NE(after, before);
    // Hostile stamps do nothing.
    s.radius = std::nan("");
    h.engine->applyLiquify(100, 50, s);
    s.radius = 10;
    h.engine->applyLiquify(INFINITY, 50, s);
    EXPECT_EQ(layerPixels(h, "layer-1"), after);
}

// Takes the place of the engine behind the loop: it lists each stamp with its position and counts
// the ends of strokes. The callbacks hold this object's address, so a recorder must stay where it
// was made.
struct Recorder {
    std::vector<std::pair<double, double>> at;
    std::vector<LiquifyStamp> stamps;
    int ended = 0;
    LiquifyStampLoop loop{[this](double x, double y, const LiquifyStamp& s) {
                              at.emplace_back(x, y);
                              stamps.push_back(s);
                          },
                          [this] { ++ended; }};
};

TEST(LiquifyStampLoop, DirectionalModesStampOnlyAlongTheDrag) {
    Recorder r;
    // Size 100 gives a radius of 50 and pressure 50 a stamp pressure of 0.5. The last value is the
    // momentum, here none.
    r.loop.setSettings({LiquifyMode::push, 100, 50, 0, 0});  // spacing 14
    r.loop.press(10, 10, 1, 0);
    r.loop.frame(16);
    r.loop.frame(100);
    EXPECT_TRUE(r.at.empty());  // held still: nothing
    r.loop.move(40, 10);
    r.loop.frame(116);
    ASSERT_EQ(r.at.size(), 2U);  // at 14 and 28 along the 30 pixels
    // The first stamp lies a full spacing from the press, not on it: 10 + 14 = 24, then 10 + 28 =
    // 38.
    EXPECT_EQ(r.at[0], (std::pair<double, double>{24, 10}));
    EXPECT_EQ(r.at[1], (std::pair<double, double>{38, 10}));
    // The direction is the whole movement since the last stamped frame, 40 - 10, and is not scaled
    // to length 1.
    EXPECT_EQ(r.stamps[0].dirX, 30);
    EXPECT_EQ(r.stamps[0].radius, 50);
    EXPECT_EQ(r.stamps[0].pressure, 0.5);
    r.loop.move(50, 10);  // carry 2: the next stamp lies 12 further
    r.loop.frame(132);
    EXPECT_EQ(r.at.size(), 2U);
    // The 2 left over, the 10 moved before and these 3 make 15, one more than the spacing, so the
    // stamp falls one pixel back from 53, at 52.
    r.loop.move(53, 10);
    r.loop.frame(148);
    ASSERT_EQ(r.at.size(), 3U);
    EXPECT_NEAR(r.at[2].first, 52, 1e-9);
    r.loop.release();
    // Without momentum the release ends the stroke at once, and the loop asks for no more frames.
    EXPECT_EQ(r.ended, 1);
    EXPECT_FALSE(r.loop.wantsFrames());
}

TEST(LiquifyStampLoop, NonDirectionalModesStampAtPressAndWhileHeldEvery32Ms) {
    Recorder r;
    r.loop.setSettings({LiquifyMode::twirlLeft, 80, 50, 0, 0});
    r.loop.press(5, 6, 0.4, 1000);
    ASSERT_EQ(r.at.size(), 1U);
    EXPECT_EQ(r.stamps[0].pointerPressure, 0.4);
    r.loop.frame(1016);
    EXPECT_EQ(r.at.size(), 1U);
    // Exactly 32 ms after the press is enough; the 16 ms of the frame before were not.
    r.loop.frame(1032);
    EXPECT_EQ(r.at.size(), 2U);
    // A move can bring a new pen pressure, which counts from the next stamp on. That stamp comes
    // at 1064, 32 ms after the one at 1032, so the frame at 1048 adds nothing.
    const double pen = 0.9;
    r.loop.move(5, 6, &pen);
    r.loop.frame(1048);
    EXPECT_EQ(r.at.size(), 2U);
    r.loop.frame(1064);
    EXPECT_EQ(r.stamps.back().pointerPressure, 0.9);
}

TEST(LiquifyStampLoop, MomentumGlidesWithFadingAmountThenEndsTheStroke) {
    Recorder r;
    r.loop.setSettings({LiquifyMode::push, 100, 50, 0, 50});
    r.loop.press(0, 0, 1, 0);
    r.loop.move(0, 20);
    r.loop.frame(16);
    // Counts the stamps of the drag itself, so that index held is the first stamp of the glide.
    const std::size_t held = r.at.size();
    r.loop.release();
    EXPECT_EQ(r.ended, 0);
    EXPECT_TRUE(r.loop.gliding());
    int frames = 0;
    while (r.loop.wantsFrames() && frames < 1000) r.loop.frame(32 + 16 * frames++);
    EXPECT_EQ(r.ended, 1);
    // 0.05^(k/58) reaches 0.05 at k = 58; rounding decides whether that frame still stamps.
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 59);
    // The last frame finds the amount used up and ends the stroke without a stamp, hence one stamp
    // fewer than frames.
    EXPECT_EQ(r.at.size() - held, static_cast<std::size_t>(frames - 1));
    // The amount fades before the first glide stamp, which therefore has about 0.95 and not 1.
    EXPECT_NEAR(r.stamps[held].amount, std::pow(0.05, 1.0 / 58), 1e-12);
    // The glide moves along the last drag direction by the spacing each frame.
    EXPECT_NEAR(r.at[held + 1].second - r.at[held].second, 14, 1e-9);
    // The drag went straight down, so the glide keeps x at 0.
    EXPECT_EQ(r.at[held].first, 0);
}

// A mode without direction glides too, even when the pointer never moved. Stopping drops the glide
// but does not call the end callback, so whoever stops the loop has to end the stroke.
TEST(LiquifyStampLoop, StoppingEndsHoldAndGlideWithoutEndingTheStroke) {
    Recorder r;
    r.loop.setSettings({LiquifyMode::pinch, 80, 50, 0, 80});
    r.loop.press(0, 0, 1, 0);
    r.loop.release();
    EXPECT_TRUE(r.loop.gliding());
    r.loop.stop();
    EXPECT_FALSE(r.loop.wantsFrames());
    EXPECT_EQ(r.ended, 0);
}

}  // namespace
}  // namespace quillmoth::engine::testing
