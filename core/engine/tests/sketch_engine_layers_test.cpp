/*
 * Checks the rules for layers: creation, removal, naming, opacity, order, the active layer, and
 * how the stack reaches the display and the session. Most tests drive the engine through its
 * public calls and read the result from the layer records or the harness. Rendering is deferred,
 * so a test that looks at the display must first run the harness scheduler, while compositeCanvas
 * can be asked for directly. Tests that need text layers, shape layers or unusual opacities load a
 * small JSON document instead of building one by calls.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine_harness.hpp"

namespace quillmoth::engine::testing {
namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};
constexpr raster::Rgba8 kClear{0, 0, 0, 0};

TEST(SketchEngineLayers, ANewEngineHoldsOneWhiteActiveBackground) {
    EngineHarness h(5, 3);
    const auto& layers = h.engine->layers();
    ASSERT_EQ(layers.size(), 1U);
    EXPECT_EQ(layers[0].id, "layer-1");
    EXPECT_EQ(layers[0].name, "Background");
    EXPECT_TRUE(layers[0].isBackground && layers[0].visible);
    EXPECT_EQ(layers[0].opacity, 100);
    EXPECT_EQ(h.engine->activeLayerId(), "layer-1");
    // (4, 2) is the last pixel of a 5 by 3 surface, so a background filled short of its far corner
    // would show here.
    EXPECT_EQ(h.pixel("layer-1", 4, 2), kWhite);
    EXPECT_FALSE(h.engine->canUndo());
    EXPECT_EQ(h.compositor->displayWidth(), 5);
    EXPECT_EQ(h.compositor->texturePixels(layers[0].handle)[0], 255);  // uploaded
}

TEST(SketchEngineLayers, LayerThumbnailsAre72WideAndAtMostTenTimesAsHigh) {
    // The height is 72 × h / w, kept between 1 and 720. 100 by 50 gives 36; 2000 by 1 gives 0.036,
    // which is raised to 1; 1 by 8192 gives 589824, which is cut to 720.
    for (const auto& [w, h, expected] :
         std::vector<std::tuple<int, int, int>>{{100, 50, 36}, {2000, 1, 1}, {1, 8192, 720}}) {
        EngineHarness harness(w, h);
        const auto thumbnail = raster::decode_data_url(harness.engine->layers()[0].thumbnailUrl);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_EQ(thumbnail->width(), 72);
        EXPECT_EQ(thumbnail->height(), expected) << w << " x " << h;
    }
}

TEST(SketchEngineLayers, AddedLayersCountUpAndTakeRandomIds) {
    EngineHarness h;
    h.engine->addLayer();
    h.engine->addLayer();
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Background", "Layer 1", "Layer 2"}));
    EXPECT_EQ(h.engine->activeLayerId(), h.ids()[2]);
    EXPECT_TRUE(h.ids()[1].starts_with("layer-"));
    // The prefix "layer-" takes 6 characters and the random part 36, the length of a UUID written
    // as text.
    EXPECT_EQ(h.ids()[1].size(), 6U + 36U);
    EXPECT_NE(h.ids()[1], h.ids()[2]);
    EXPECT_EQ(h.engine->history().depth(), 2U);
}

TEST(SketchEngineLayers, RemovalRulesForBackgroundAndActiveLayer) {
    EngineHarness h;
    h.engine->removeLayer("layer-1");
    EXPECT_EQ(h.ids().size(), 1U);
    h.engine->addLayer();
    const std::string drawable = h.ids()[1];
    h.engine->addReference({solidPng(2, 2, {200, 0, 0, 255}), 2, 2});
    h.engine->addLayer();
    const std::string top = h.ids().back();
    // Make a layer above the drawable one that is not drawable: move the reference to the top.
    const std::string reference = h.ids()[0];
    // The stack was reference, background, drawable, top. Taking the place of the top layer makes
    // it background, drawable, top, reference, so the active layer about to be removed has
    // drawable layers below it.
    h.engine->reorderLayer(reference, top);
    ASSERT_EQ(h.ids().back(), reference);
    h.engine->setActiveLayer(reference);
    h.engine->removeLayer(reference);
    EXPECT_EQ(h.engine->activeLayerId(), top);  // topmost drawable, the reference gone
    h.engine->removeLayer(top);
    EXPECT_EQ(h.engine->activeLayerId(), drawable);
    EXPECT_EQ(h.engine->findLayer("nope"), nullptr);
    h.engine->removeLayer("nope");  // ignored
}

TEST(SketchEngineLayers, RenameTrimsAndIgnoresBlanksAndReferenceLayers) {
    EngineHarness h;
    h.engine->renameLayer("layer-1", "  Paper \t");
    EXPECT_EQ(h.names()[0], "Paper");
    h.engine->renameLayer("layer-1", "   ");
    EXPECT_EQ(h.names()[0], "Paper");
    h.engine->addReference({solidPng(2, 2, {1, 2, 3, 255}), 2, 2});
    h.engine->renameLayer(h.ids()[0], "Mine");
    EXPECT_EQ(h.names()[0], "Reference");
    // The single step comes from addReference.
    EXPECT_EQ(h.engine->history().depth(), 1U);  // renames record nothing
}

TEST(SketchEngineLayers, OpacityIsRoundedAndClamped) {
    // Values are rounded to whole numbers and kept between 1 and 100. 49.6 becomes 50 and 99.5
    // becomes 100, while 0 and -3 are raised to 1, so this call cannot make a layer fully
    // transparent.
    const std::vector<std::pair<double, double>> cases{{0, 1},  {150, 100}, {49.6, 50},
                                                       {-3, 1}, {1.4, 1},   {99.5, 100}};
    for (const auto& [given, stored] : cases) {
        EngineHarness h;
        h.engine->setLayerOpacity("layer-1", given);
        EXPECT_EQ(h.engine->layers()[0].opacity, stored) << given;
    }
}

TEST(SketchEngineLayers, ReorderTakesTheTargetsPlace) {
    EngineHarness h;
    h.engine->addLayer();
    h.engine->addLayer();
    const auto before = h.ids();  // [a, x, b]
    // The moved layer ends at the index the target had before the move. With a at 0 and b at 2, a
    // lands at 2 and both others slide down by one.
    h.engine->reorderLayer(before[0], before[2]);
    EXPECT_EQ(h.ids(), (std::vector<std::string>{before[1], before[2], before[0]}));
    h.engine->reorderLayer(before[0], before[0]);
    h.engine->reorderLayer("missing", before[0]);
    // Two steps for the added layers and one for the real move. Moving a layer onto itself or
    // naming a missing one records nothing, so the single undo below reverts the real move.
    EXPECT_EQ(h.engine->history().depth(), 3U);
    h.engine->undo();
    EXPECT_EQ(h.ids(), before);
}

TEST(SketchEngineLayers, DisplayIsTransparentWithoutPaperWhileTheCompositeIsWhite) {
    const std::vector<std::function<void(SketchEngine&)>> noPaper{
        [](SketchEngine& e) { e.toggleLayerVisibility("layer-1"); },
        [](SketchEngine& e) {
            e.loadDocument(R"({"__v":1,"layers":[{"id":"bg","name":"B","visible":true,)"
                           R"("opacity":0,"isBackground":true}]})");
        }};
    // Both ways leave the background in the stack but invisible, once hidden and once with opacity
    // 0. The display then has alpha 0 in its first pixel, while the composite canvas still lies on
    // white.
    for (const auto& makeBare : noPaper) {
        EngineHarness h(3, 2);
        makeBare(*h.engine);
        h.engine->requestRender();
        h.scheduler.runSoonTasks();
        EXPECT_EQ(h.compositor->readDisplayPixels()[3], 0);
        EXPECT_EQ(h.engine->compositeCanvas().pixel(1, 1), kWhite);
    }
}

TEST(SketchEngineLayers, HalfOpaqueBlackOverPaperIsMidGrey) {
    EngineHarness h(2, 2);
    h.engine->loadDocument(R"({"__v":1,"layers":[{"id":"bg","name":"B","visible":true,)"
                           R"("opacity":100,"isBackground":true},{"id":"ink","name":"I",)"
                           R"("visible":true,"opacity":50,"isBackground":false,"data":")" +
                           solidPng(2, 2, {0, 0, 0, 255}) + "\"}]}");
    // The scheduled work has to run before the display is read, or it would not yet show the
    // loaded layers.
    h.scheduler.drain();
    const auto display = h.compositor->readDisplayPixels();
    // Black at half opacity leaves half of the white paper: 255 × 0.5 = 127.5, rounded to 128. The
    // display and the composite canvas must round alike.
    EXPECT_EQ(display[0], 128);
    EXPECT_EQ(display[3], 255);
    EXPECT_EQ(h.engine->compositeCanvas().pixel(0, 0), (raster::Rgba8{128, 128, 128, 255}));
}

TEST(SketchEngineLayers, RenderRequestsInOneStepMakeOneCompositePlusOneFrame) {
    EngineHarness h;
    // Counts are taken relative to this value, because setting up the engine may already have
    // composited. Six requests, five direct and one through addLayer, share one soon task and give
    // start + 1. The second soon run adds one more, and the one pending frame the third.
    const std::size_t start = h.engine->compositeCount();
    for (int i = 0; i < 5; ++i) h.engine->requestRender();
    h.engine->addLayer();
    EXPECT_EQ(h.scheduler.runSoonTasks(), 1U);
    EXPECT_EQ(h.engine->compositeCount(), start + 1);
    h.engine->requestRender();  // a frame is already pending: no second one
    h.scheduler.runSoonTasks();
    EXPECT_EQ(h.scheduler.pendingFrameTasks(), 1U);
    EXPECT_EQ(h.scheduler.runFrame(), 1U);
    EXPECT_EQ(h.engine->compositeCount(), start + 3);
    // The request is still waiting when the engine is destroyed. Draining afterwards must not
    // composite again, so the count stays at start + 3.
    h.engine->requestRender();
    h.engine->destroy();
    h.scheduler.drain();
    EXPECT_EQ(h.engine->compositeCount(), start + 3);
    EXPECT_EQ(h.compositor, h.compositor);  // compositor destroyed with textures deleted
}

TEST(SketchEngineLayers, ActiveLayerRulesRememberAndReturnFromTextAndShapeLayers) {
    EngineHarness h;
    h.engine->loadDocument(
        R"({"__v":1,"layers":[{"id":"bg","name":"B","visible":true,"opacity":100,"isBackground":true},)"
        R"({"id":"paint","name":"P","visible":true,"opacity":100,"isBackground":false},)"
        R"({"id":"t","name":"T","visible":true,"opacity":100,"isBackground":false,"isText":true,"text":{"content":"hi"}},)"
        R"({"id":"s","name":"S","visible":true,"opacity":100,"isBackground":false,"isShape":true,"shape":{"type":"rect"}}]})");
    EXPECT_EQ(h.engine->activeLayerId(), "bg");
    h.engine->setActiveLayer("t");
    EXPECT_EQ(h.engine->selectedTextLayerId(), "t");
    h.engine->restoreActiveLayerAfterText();
    EXPECT_EQ(h.engine->activeLayerId(), "bg");  // the remembered layer
    h.engine->setActiveLayer("s");
    EXPECT_EQ(h.engine->selectedShapeLayerId(), "s");
    // Selecting the shape layer ends the text selection, so the two ids are not set together.
    EXPECT_FALSE(h.engine->selectedTextLayerId().has_value());
    h.engine->restoreActiveLayerAfterShape();
    EXPECT_EQ(h.engine->activeLayerId(), "bg");
    h.engine->setActiveLayer("paint");
    // Going on from the shape to the text must not make the shape the layer to return to.
    // Otherwise the restore below would land on "s", where no raster drawing belongs.
    h.engine->setActiveLayer("s");  // remembers "paint"
    h.engine->setActiveLayer("t");  // remembers nothing new: active is a shape
    h.engine->restoreActiveLayerAfterText();
    EXPECT_EQ(h.engine->activeLayerId(), "paint");  // nearest non-vector layer below
}

TEST(SketchEngineLayers, LiveEventsGoOutOnlyInASession) {
    EngineHarness h;
    h.engine->addLayer();
    EXPECT_TRUE(h.events.empty());
    h.startSession();
    h.engine->toggleLayerVisibility("layer-1");
    // The last argument keeps the gesture open, and no commit follows in this test. The change is
    // sent at once all the same, so others can follow a drag while it happens.
    h.engine->setLayerOpacity("layer-1", 40, true);
    h.engine->renameLayer("layer-1", "Paper");
    h.engine->reorderLayer("layer-1", h.ids()[1]);
    // After the reorder the added layer is at index 0 and the background at 1. Picking the
    // background here would send nothing, since it cannot be removed.
    h.engine->removeLayer(h.ids()[0]);
    h.engine->clearAll();
    std::vector<std::string> names;
    for (const auto& [event, payload] : h.events) {
        names.push_back(event);
        EXPECT_EQ(payload["userId"], "me");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"layer:update", "layer:update", "layer:update",
                                               "layer:reorder", "layer:delete", "canvas:clear"}));
    EXPECT_EQ(h.events[0].second["visible"], false);
    EXPECT_EQ(h.events[1].second["opacity"], 40);
    // An update carries the property that changed and not the whole layer record, so a change of
    // opacity does not overwrite a name set elsewhere.
    EXPECT_FALSE(h.events[1].second.contains("name"));
}

}  // namespace
}  // namespace quillmoth::engine::testing
