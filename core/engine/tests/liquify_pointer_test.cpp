/*
 * Sends presses, moves and releases to the engine's pointer input while liquify mode is on, and
 * checks when the layer's pixels change and when an undo step appears. The rig paints stripes,
 * sets the mode and empties the scheduler; after that time passes only through the times the tests
 * pass in, so no real clock is involved. The stripes have to be painted before the mode goes on,
 * because that is when the session's baseline is taken. Tests copy the pixels before and after a
 * step and compare the copies. The last test checks the same pacing through a replay script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/replay.hpp"

namespace quillmoth::engine::testing {
namespace {

using tools::LiquifyMode;

// Vertical stripes four pixels wide: any distortion across them changes pixels.
void paintStripes(EngineHarness& h) {
    // Writes to the canvas directly, which adds no undo step, so the history depths below count
    // strokes alone. syncLayer then has to tell the engine about the new pixels.
    raster::Surface& s = *EngineInternals::mutableLayer(*h.engine, "layer-1")->canvas;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            s.set_pixel(x, y,
                        (x / 4) % 2 == 0 ? raster::Rgba8{150, 0, 0, 255}
                                         : raster::Rgba8{120, 180, 250, 255});
        }
    }
    h.engine->syncLayer("layer-1");
}

struct LiquifyRig : EngineHarness {
    // Sets up a 120 by 80 canvas with a stamp 40 pixels across. A pressure of 0 does not switch
    // the effect off, as the tests see pixels change with it. Without momentum a release ends the
    // stroke at once.
    explicit LiquifyRig(LiquifyMode mode, double momentum = 0) : EngineHarness(120, 80) {
        paintStripes(*this);
        engine->setTool("pen");
        LiquifySettings settings;
        settings.mode = mode;
        settings.size = 40;
        settings.pressure = 0;
        settings.momentum = momentum;
        engine->setLiquifySettings(settings);
        engine->setLiquifyMode(true);
        // Runs what the setup left waiting, so that later frames do only the work the test itself
        // causes.
        scheduler.drain();
    }
    // One button is held by default; a release passes 0.
    static PointerInput at(double x, double y, double time, int buttons = 1) {
        PointerInput e;
        e.x = x;
        e.y = y;
        e.time = time;
        e.buttons = buttons;
        return e;
    }
    // Returns a copy, so a snapshot taken earlier does not change with later stamps.
    raster::Surface pixels() const { return *engine->findLayer("layer-1")->canvas; }
    void frame(double time) { scheduler.runFrame(time); }
    // A press at (30, 40), a drag to (70, 40) stamped by one frame, and the release.
    void drag() {
        engine->pointerDown(at(30, 40, 0));
        engine->pointerMove(at(70, 40, 8));
        frame(16);
        engine->pointerUp(at(70, 40, 20, 0));
        scheduler.runSoonTasks();
    }
};

// Push and edge need a direction of movement, so a still press leaves the pixels alone. Twirl and
// pinch stamp at the press and again once 32 ms have passed.
TEST(LiquifyPointer, APressHeldStillStampsOnlyNonDirectionalModesAtMostEvery32Ms) {
    struct Case {
        LiquifyMode mode;
        bool stampsAtPress;
    };
    for (const Case c : {Case{LiquifyMode::push, false}, Case{LiquifyMode::edge, false},
                         Case{LiquifyMode::twirlLeft, true}, Case{LiquifyMode::pinch, true}}) {
        SCOPED_TRACE(std::string(tools::liquifyModeId(c.mode)));
        LiquifyRig rig(c.mode);
        const raster::Surface before = rig.pixels();
        rig.engine->pointerDown(LiquifyRig::at(60, 40, 100));
        // The pen is the chosen tool, yet the press goes to liquify and starts no pen stroke.
        EXPECT_FALSE(rig.engine->isDrawing());
        EXPECT_TRUE(rig.engine->liquifyRunning());
        const raster::Surface pressed = rig.pixels();
        EXPECT_EQ(pressed != before, c.stampsAtPress);
        rig.frame(120);  // 20 ms after the last stamp: none yet
        EXPECT_EQ(rig.pixels(), pressed);
        rig.frame(140);
        // 140 is 40 ms after the stamp at 100, so the modes that stamp in place do so again, while
        // push and edge still show no change.
        EXPECT_EQ(rig.pixels() != pressed, c.stampsAtPress);
        rig.engine->pointerUp(LiquifyRig::at(60, 40, 150, 0));
        EXPECT_FALSE(rig.engine->liquifyRunning());
        // Push and edge changed nothing here, but their stroke is recorded all the same.
        EXPECT_EQ(rig.engine->history().depth(), 1U);
    }
}

TEST(LiquifyPointer, ADragStampsOnFramesAndTheReleaseRecordsOneStep) {
    LiquifyRig rig(LiquifyMode::push);
    const raster::Surface before = rig.pixels();
    rig.engine->pointerDown(LiquifyRig::at(30, 40, 0));
    rig.engine->pointerMove(LiquifyRig::at(70, 40, 8));
    EXPECT_EQ(rig.pixels(), before) << "moves only take the position";
    rig.frame(16);
    const raster::Surface dragged = rig.pixels();
    EXPECT_NE(dragged, before);
    // Pixels right of the drag's end are beyond every stamp of the drag.
    EXPECT_EQ(dragged.pixel(110, 40), before.pixel(110, 40));
    rig.engine->pointerUp(LiquifyRig::at(70, 40, 20, 0));
    EXPECT_FALSE(rig.engine->liquifyRunning());
    EXPECT_EQ(rig.engine->history().depth(), 1U);
    rig.engine->undo();
    EXPECT_EQ(rig.pixels(), before);
}

TEST(LiquifyPointer, MomentumGlidesAfterTheReleaseThenEndsTheStroke) {
    LiquifyRig rig(LiquifyMode::push, 50);
    rig.drag();
    EXPECT_TRUE(rig.engine->liquifyRunning());
    // The glide still belongs to the stroke, so no step may be recorded before it ends.
    EXPECT_EQ(rig.engine->history().depth(), 0U);
    const raster::Surface released = rig.pixels();
    int frames = 0;
    // The limit of 200 keeps a glide that does not end from hanging the test.
    while (rig.engine->liquifyRunning() && frames < 200) {
        rig.frame(32 + 16.0 * frames);
        ++frames;
    }
    // A ← A·0.05^(1/58) per frame falls below 0.05 after 58 frames (59 as rounding goes).
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 59);
    EXPECT_NE(rig.pixels(), released);
    EXPECT_EQ(rig.engine->history().depth(), 1U);
    EXPECT_EQ(rig.scheduler.pendingFrameTasks(), 0U) << "no frames once the glide ends";
}

TEST(LiquifyPointer, SwitchingOffEndsAGlideAndTheSession) {
    // Full momentum, so that the glide is still running when the mode is switched off.
    LiquifyRig rig(LiquifyMode::push, 100);
    EXPECT_TRUE(rig.engine->liquifySession().hasBaseline("layer-1"));
    rig.drag();
    rig.frame(40);
    ASSERT_TRUE(rig.engine->liquifyRunning());
    // Ends the glide at once, records the stroke as one step and drops the baseline.
    rig.engine->setLiquifyMode(false);
    EXPECT_FALSE(rig.engine->liquifyRunning());
    EXPECT_EQ(rig.engine->history().depth(), 1U);
    EXPECT_FALSE(rig.engine->liquifySession().hasBaseline("layer-1"));
    const raster::Surface off = rig.pixels();
    // A frame after the switch must not bring the glide back.
    rig.frame(60);
    EXPECT_EQ(rig.pixels(), off);
    // With the mode off a press is the tool's again.
    rig.engine->pointerDown(LiquifyRig::at(10, 10, 70));
    EXPECT_TRUE(rig.engine->isDrawing());
}

TEST(LiquifyPointer, APressOnALayerThatCannotBeLiquifiedDoesNothing) {
    LiquifyRig rig(LiquifyMode::twirlLeft);
    const std::string text = rig.engine->createTextLayer(20, 20, false, false);
    rig.engine->setActiveLayer(text);
    // Read after the text layer is made, so that only the press and release can add to it. Twirl
    // would stamp at the press if the layer were accepted.
    const std::size_t depth = rig.engine->history().depth();
    rig.engine->pointerDown(LiquifyRig::at(60, 40, 0));
    EXPECT_FALSE(rig.engine->liquifyRunning());
    EXPECT_FALSE(rig.engine->isDrawing());
    rig.engine->pointerUp(LiquifyRig::at(60, 40, 10, 0));
    EXPECT_EQ(rig.engine->history().depth(), depth);
}

TEST(LiquifyPointer, SettingsAreClampedAndNonFiniteValuesIgnored) {
    LiquifyRig rig(LiquifyMode::push);
    LiquifySettings wild;
    wild.size = 1e9;
    wild.pressure = -5;
    wild.distortion = std::nan("");
    wild.momentum = 300;
    // Each field is handled by itself: 1e9 comes down to 240, -5 up to 0 and 300 down to 100,
    // while the NaN leaves the distortion at the 0 it had.
    rig.engine->setLiquifySettings(wild);
    EXPECT_EQ(rig.engine->liquifySettings().size, 240);
    EXPECT_EQ(rig.engine->liquifySettings().pressure, 0);
    EXPECT_EQ(rig.engine->liquifySettings().distortion, 0);
    EXPECT_EQ(rig.engine->liquifySettings().momentum, 100);
}

// In a script, a held stroke's time passes only through `frame` lines.
TEST(LiquifyPointer, ReplayedFramesPaceAHeldStroke) {
    // Draws a thin black line first so that the twirl has something to bend, then turns the mode
    // on and presses at time 100 without releasing.
    const std::string head =
        R"({"op":"setTool","tool":"pen","brushSize":4,"colorRgb":[0,0,0]})"
        "\n"
        R"({"op":"beginStroke","x":28,"y":0})"
        "\n"
        R"({"op":"addStrokePoints","points":[{"x":34,"y":40}]})"
        "\n"
        R"({"op":"endStroke"})"
        "\n"
        R"({"op":"setLiquifySettings","mode":"twirl-left","size":40,"pressure":0})"
        "\n"
        R"({"op":"setLiquifyMode","enabled":true})"
        "\n"
        R"({"op":"pointerDown","x":30,"y":20,"time":100})"
        "\n";
    const std::string up = R"({"op":"pointerUp","x":30,"y":20,"buttons":0,"time":200})";
    const auto held = [&](const std::string& frames) {
        ReplaySession session(60, 40);
        session.run(head + frames + "\n" + up);
        // One step for the pen line and one for the liquify stroke; the settings and the mode add
        // none.
        EXPECT_EQ(session.engine().history().depth(), 2U);
        return session.compositePng();
    };
    const auto once = held("");
    // 120 is only 20 ms after the press, so the picture equals the one with no frame at all. At
    // 140 the 32 ms have passed and a second stamp changes it.
    EXPECT_EQ(held(R"({"op":"frame","time":120})"), once);
    EXPECT_NE(held(R"({"op":"frame","time":140})"), once);
}

}  // namespace
}  // namespace quillmoth::engine::testing
