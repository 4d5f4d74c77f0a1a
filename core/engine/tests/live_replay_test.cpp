/*
 * Replays scripted drawing sessions of several participants and checks that they all end with the
 * same picture. A script holds one JSON event per line, whether built by penStroke, read from a
 * file or written inline. runLiveReplay plays it options.runs times and returns one result per
 * run, with an identical flag and a count of differing pixels. The options.inspect hook hands a
 * test the engine itself, so it can look for particular strokes as well as compare pictures.
 * Further tests cover the order key read by strokeClock, the report text and the messages for
 * refused input.
 */
#include "quillmoth/engine/live_replay.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_harness.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/replay.hpp"

namespace quillmoth::engine::testing {
namespace {

// A pen stroke by one participant from (x, y) to (x + 60, y + 20).
std::string penStroke(int participant, int x, int y) {
    // The shared opening ends in a comma, so the raw strings below continue the same JSON object
    // from their op field.
    const std::string who = "{\"participant\":" + std::to_string(participant) + ",";
    return who + R"("op":"setTool","tool":"pen"})" + "\n" + who + R"("op":"beginStroke","x":)" +
           std::to_string(x) + ",\"y\":" + std::to_string(y) + "}\n" + who +
           R"("op":"addStrokePoints","points":[{"x":)" + std::to_string(x + 60) +
           ",\"y\":" + std::to_string(y + 20) + ",\"time\":5}]}\n" + who + R"("op":"endStroke"})" +
           "\n";
}

TEST(LiveReplay, ParticipantsWorkingApartEndIdenticalInEveryInterleaving) {
    // Each participant draws in a tile of its own; participant 0 also adds a layer.
    const std::string script = penStroke(0, 20, 20) + penStroke(1, 280, 20) +
                               penStroke(2, 20, 280) + penStroke(1, 300, 60) +
                               "{\"participant\":0,\"op\":\"addLayer\"}\n";
    // The participant count stays at its default here, which has to be at least 3 because the
    // script names participants 0, 1 and 2.
    LiveReplayOptions options;
    options.width = 400;
    options.height = 400;
    options.runs = 10;
    options.seed = 9;
    const auto results = runLiveReplay(script, options);
    ASSERT_EQ(results.size(), 10U);
    for (const auto& run : results) {
        EXPECT_TRUE(run.identical);
        EXPECT_EQ(run.differingPixels, 0U);
    }
}

std::string readScript(const std::string& name) {
    // QM_ENGINE_TEST_DIR has to be defined by the build. A file that cannot be opened gives an
    // empty string instead of an error, so the caller has to check for that.
    std::ifstream file(std::string(QM_ENGINE_TEST_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether some pixel within two of (x, y) shows the stroke: `shows` picks its ink out.
template <typename Shows>
bool showsNear(const raster::Surface& layer, int x, int y, Shows shows) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (shows(layer.pixel(x + dx, y + dy))) return true;
        }
    }
    return false;
}

// Three participants draw pen, soft pen, pencil, eraser and jitter-brush strokes over each other
// on one layer at the same time, one undoing and redoing its stroke meanwhile: whatever order
// their events arrive in, all end with the same bytes and nobody's stroke is lost.
// A peer's order key is outside input: anything but a whole number within the exact range of a
// JSON number is ignored (the receiver then assigns its own clock).
TEST(LiveReplay, AStrokeOrderKeyIsReadOnlyWhenItIsAWholeNumberInRange) {
    struct Case {
        const char* payload;
        std::optional<std::uint64_t> clock;
    };
    // The largest accepted key is 2^53 - 1 = 9007199254740991. The refused 9007199254740993 is
    // 2^53 + 1, the first whole number a double cannot hold exactly. Zero is a valid key, so it
    // has to stay distinct from the empty result of an ignored one.
    const std::vector<Case> cases{
        {R"({"order": 42})", 42},
        {R"({"order": 0})", 0},
        {R"({"order": 9007199254740991})", 9007199254740991ULL},
        {R"({})", std::nullopt},
        {R"({"order": -1})", std::nullopt},
        {R"({"order": 1.5})", std::nullopt},
        {R"({"order": 9007199254740993})", std::nullopt},
        {R"({"order": 1e300})", std::nullopt},
        {R"({"order": "7"})", std::nullopt},
        {R"({"order": true})", std::nullopt},
        {R"({"order": [7]})", std::nullopt},
        {R"({"order": null})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strokeClock(nlohmann::json::parse(c.payload)), c.clock) << c.payload;
    }
}

TEST(LiveReplay, OverlappingStrokesOnOneLayerSettleAlikeEverywhere) {
    const std::string script = readScript("live_overlapping_strokes.jsonl");
    ASSERT_FALSE(script.empty());
    LiveReplayOptions options;
    options.runs = 200;
    options.seed = 4;
    std::size_t inspected = 0;
    // Called once per run, as the count of 200 below confirms. It looks at one engine; the
    // identical flag extends what it finds to the other participants.
    options.inspect = [&inspected](const SketchEngine& engine) {
        ++inspected;
        const raster::Surface& layer = *engine.findLayer("layer-1")->canvas;
        // A spot where one stroke must show, with a test for its colour. Plain function pointers
        // are enough because the lambdas capture nothing.
        struct Core {
            const char* stroke;
            int x;
            int y;
            bool (*shows)(raster::Rgba8);
        };
        // Identical pictures could still all lack the same stroke, so each stroke has a spot where
        // its own colour must be seen. The dark pen also needs alpha above 200, since a
        // transparent pixel of zeros would pass the limit on red alone.
        const std::vector<Core> cores{
            {"red pen", 110, 20, [](raster::Rgba8 p) { return p.r > 150 && p.g < 60; }},
            {"soft blue pen", 10, 40, [](raster::Rgba8 p) { return p.b > 60 && p.b > p.r + 30; }},
            {"pencil, undone then redone", 88, 59,
             [](raster::Rgba8 p) { return p.g > p.r + 20 && p.g > p.b + 20; }},
            {"eraser over the red pen, white on the paper", 10, 10,
             [](raster::Rgba8 p) { return p.g > 200 && p.b > 200; }},
            {"dark pen", 100, 10, [](raster::Rgba8 p) { return p.a > 200 && p.r < 60; }},
            {"jitter brush", 60, 60, [](raster::Rgba8 p) { return p.a > 0 && p.r > p.b + 60; }},
        };
        for (const Core& core : cores) {
            EXPECT_TRUE(showsNear(layer, core.x, core.y, core.shows)) << core.stroke;
        }
    };
    const auto results = runLiveReplay(script, options);
    // Without this, a hook that was never called would let the checks inside it pass unnoticed.
    EXPECT_EQ(inspected, 200U);
    for (std::size_t run = 0; run < results.size(); ++run) {
        // Runs are numbered from 1, as in the text of liveReplayReport.
        EXPECT_TRUE(results[run].identical) << "run " << run + 1;
        EXPECT_EQ(results[run].differingPixels, 0U) << "run " << run + 1;
    }
}

TEST(LiveReplay, ADivergenceIsReportedWithItsPixelsAndRunsRepeatBySeed) {
    // A reference picture is never broadcast: only participant 1 shows it.
    const std::string picture = solidPng(8, 8, {0, 0, 255, 255});
    const std::string script = penStroke(0, 4, 4) +
                               "{\"participant\":1,\"op\":\"addReference\",\"imageDataUrl\":\"" +
                               picture + "\"}\n";
    LiveReplayOptions options;
    options.width = 16;
    options.height = 12;
    options.participants = 2;
    options.runs = 3;
    const auto first = runLiveReplay(script, options);
    // Both calls use the same options, with the seed left at its default, so run i has to differ
    // by the same number of pixels each time.
    const auto again = runLiveReplay(script, options);
    ASSERT_EQ(first.size(), 3U);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].identical);
        EXPECT_GT(first[i].differingPixels, 0U);
        EXPECT_EQ(first[i].differingPixels, again[i].differingPixels);
    }
    // The second entry is a default result, which has to read as identical with 0 pixels. The
    // report numbers entries by their position.
    EXPECT_EQ(liveReplayReport({first[0], {}}),
              "run 1: differs, " + std::to_string(first[0].differingPixels) +
                  " differing pixels\nrun 2: identical, 0 differing pixels\n");
}

TEST(LiveReplay, BadScriptsAndOptionsAreRefusedByName) {
    struct Case {
        const char* name;
        std::string script;
        std::size_t participants;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no participant", "{\"op\":\"addLayer\"}", 2,
         "line 1: \"participant\" must be a number below 2"},
        {"participant out of range", "\n{\"participant\":2,\"op\":\"addLayer\"}", 2,
         "line 2: \"participant\" must be a number below 2"},
        {"unknown operation", "{\"participant\":0,\"op\":\"fly\"}", 2,
         "line 1: unknown operation 'fly'"},
        {"bad argument", "{\"participant\":0,\"op\":\"renameLayer\",\"layerId\":1,\"name\":\"x\"}",
         2, "line 1: renameLayer: argument 'layerId' must be a string"},
        {"no participants", "", 0, "--participants must be 1 to 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveReplayOptions options;
        options.participants = c.participants;
        try {
            (void)runLiveReplay(c.script, options);
            // Reached only if the call returns without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace quillmoth::engine::testing
