#include "quillmoth/engine/live_replay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.hpp"
#include "quillmoth/engine/replay.hpp"

namespace quillmoth::engine::testing {
namespace {

// A pen stroke by one participant from (x, y) to (x + 60, y + 20).
std::string penStroke(int participant, int x, int y) {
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
    const auto again = runLiveReplay(script, options);
    ASSERT_EQ(first.size(), 3U);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].identical);
        EXPECT_GT(first[i].differingPixels, 0U);
        EXPECT_EQ(first[i].differingPixels, again[i].differingPixels);
    }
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
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace quillmoth::engine::testing
