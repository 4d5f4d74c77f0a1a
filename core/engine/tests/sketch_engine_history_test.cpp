/*
 * Exercises undo and redo of the sketch engine, with EngineHarness supplying the engine and a
 * compositor whose textures can be read back. Steps come either from engine calls such as
 * clearAll, whose undo brings the whole layer stack back, or from paint, which writes to a canvas
 * directly and pushes a pixel entry itself. The tests then walk the shared history back and forth
 * and compare layer records, canvas pixels and texture bytes with values known from before. A
 * session is started after the setup edits, so that the event list holds just what the undo and
 * redo calls send.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"

namespace quillmoth::engine::testing {
namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};

// Paints a square into a layer and records it as one pixel entry, as a fill would.
void paint(EngineHarness& h, const std::string& id, raster::Rgba8 colour, int size = 4) {
    LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, id);
    // This has to be a copy, because the fill below writes into the same canvas. A reference would
    // compare the surface with itself, and the entry would hold no changed pixels.
    const raster::Surface before = *layer->canvas;
    raster::SurfaceView(*layer->canvas).sub({0, 0, size, size}).fill(colour);
    h.engine->pushHistory(
        HistoryEntry::layerPixels({id, diffPixelBuffers(before, *layer->canvas), {}}));
    // The fill went past the engine, so the layer has to be synced by hand before its texture is
    // compared.
    h.engine->syncLayer(id);
}

TEST(SketchEngineHistory, OpacityGestureIsOneStepAndRenameOrVisibilityNone) {
    EngineHarness h;
    // Thirteen calls, 100 down to 40 in steps of 5, belong to one open gesture because of the last
    // argument. The commit that follows closes them into a single step.
    for (double v = 100; v >= 40; v -= 5) h.engine->setLayerOpacity("layer-1", v, true);
    h.engine->commitVectorTransform();
    EXPECT_EQ(h.engine->history().depth(), 1U);
    h.engine->renameLayer("layer-1", "Paper");
    h.engine->toggleLayerVisibility("layer-1");
    EXPECT_EQ(h.engine->history().depth(), 1U);
    // The step holds the layer as it was before the gesture, name and visibility included. Undoing
    // it therefore also takes back the later rename and toggle, although neither recorded a step.
    h.engine->undo();
    const LayerRecord& layer = h.engine->layers()[0];
    EXPECT_EQ(layer.opacity, 100);
    EXPECT_EQ(layer.name, "Background");  // as recorded by the step
    EXPECT_TRUE(layer.visible);
    h.engine->redo();
    EXPECT_EQ(h.engine->layers()[0].opacity, 40);
}

TEST(SketchEngineHistory, UndoOfClearAllBringsBackEveryLayer) {
    EngineHarness h(40, 30);
    h.engine->addLayer();
    const std::string paintId = h.ids()[1];
    paint(h, paintId, {10, 20, 30, 255});
    h.engine->setLayerOpacity(paintId, 60);
    h.engine->toggleLayerVisibility("layer-1");
    h.engine->clearAll();
    EXPECT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
    EXPECT_EQ(h.engine->layerCounter(), 1);
    h.engine->undo();
    ASSERT_EQ(h.ids(), (std::vector<std::string>{"layer-1", paintId}));
    EXPECT_EQ(h.pixel(paintId, 1, 1), (raster::Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(h.engine->layers()[1].opacity, 60);
    // Hiding the layer recorded no step of its own, yet the state saved by clearAll includes it,
    // so the layer comes back hidden.
    EXPECT_FALSE(h.engine->layers()[0].visible);
    // The restored texture shows the restored pixels.
    EXPECT_EQ(h.compositor->texturePixels(h.engine->layers()[1].handle)[2], 30);
    h.engine->redo();
    EXPECT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
    EXPECT_EQ(h.pixel("layer-1", 1, 1), kWhite);
}

TEST(SketchEngineHistory, RepeatedUndoAndRedoRestoreTheSamePixelsThumbnailsAndTextures) {
    EngineHarness h(300, 260);  // more than one tile each way
    h.engine->addLayer();
    h.engine->addLayer();
    const std::vector<std::string> ids = h.ids();
    // A square of 270 runs past the first tile in both directions, so restoring a single tile
    // would leave wrong pixels behind.
    paint(h, ids[1], {10, 20, 30, 255}, 270);
    paint(h, ids[2], {0, 0, 90, 128}, 5);
    std::vector<raster::Surface> pixels;
    std::vector<std::string> thumbnails;
    for (const auto& layer : h.engine->layers()) {
        pixels.push_back(*layer.canvas);
        thumbnails.push_back(layer.thumbnailUrl);
    }
    h.engine->clearAll();
    // One round would not show a step that gives away or alters its stored surfaces when it is
    // first used. Such a step fails from the second round on.
    for (int round = 0; round < 3; ++round) {
        h.engine->undo();
        ASSERT_EQ(h.ids(), ids);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const LayerRecord& layer = h.engine->layers()[i];
            EXPECT_EQ(*layer.canvas, pixels[i]) << "round " << round << " layer " << i;
            EXPECT_EQ(layer.thumbnailUrl, thumbnails[i]) << "round " << round << " layer " << i;
            const auto texture = h.compositor->texturePixels(layer.handle);
            EXPECT_TRUE(std::equal(texture.begin(), texture.end(), pixels[i].bytes().begin()));
        }
        h.engine->redo();
        ASSERT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
        EXPECT_EQ(*h.engine->layers()[0].canvas, raster::Surface(300, 260, kWhite));
    }
}

TEST(SketchEngineHistory, ASurfaceStillHeldByAPendingCaptureIsNotReused) {
    EngineHarness h(20, 20);
    h.engine->addLayer();
    const std::string removedId = h.ids()[1];
    paint(h, removedId, {200, 0, 0, 255}, 20);
    // An opacity gesture keeps the stack as it was, surfaces included, until it is committed.
    h.engine->setLayerOpacity("layer-1", 50, true);
    h.engine->removeLayer(removedId);
    h.engine->addLayer();  // needs a surface while the removed one is still held
    const std::string addedId = h.ids()[1];
    // Covers the whole 20 by 20 surface in green. If the added layer had been given the removed
    // layer's surface, the red pixel checked at (19, 19) after the undo would now be green.
    paint(h, addedId, {0, 200, 0, 255}, 20);
    h.engine->commitVectorTransform();
    h.engine->undo();  // back to the stack the gesture started from
    ASSERT_EQ(h.ids(), (std::vector<std::string>{"layer-1", removedId}));
    EXPECT_EQ(h.pixel(removedId, 19, 19), (raster::Rgba8{200, 0, 0, 255}));
    EXPECT_EQ(h.engine->layers()[0].opacity, 100);
}

TEST(SketchEngineHistory, PixelEntriesUndoAndRedoTheirTiles) {
    EngineHarness h(300, 20);
    paint(h, "layer-1", {0, 0, 0, 255}, 3);
    h.engine->undo();
    EXPECT_EQ(h.pixel("layer-1", 0, 0), kWhite);
    EXPECT_TRUE(h.engine->canRedo());
    h.engine->redo();
    EXPECT_EQ(h.pixel("layer-1", 0, 0), (raster::Rgba8{0, 0, 0, 255}));
}

TEST(SketchEngineHistory, UndoAndRedoOfPixelEntriesAreSentInASession) {
    EngineHarness h(8, 8);
    // The third field is the stroke id, which paint leaves empty. This decides the event: an entry
    // with an id is undone by naming the stroke, one without sends the layer's pixels as a PNG.
    PixelChange stroke{"layer-1", {}, "stroke-9"};
    h.engine->pushHistory(HistoryEntry::stroke(stroke));
    paint(h, "layer-1", {0, 0, 0, 255});
    h.startSession();
    h.engine->undo();
    h.engine->undo();
    h.engine->redo();
    ASSERT_EQ(h.events.size(), 3U);
    EXPECT_EQ(h.events[0].first, "layer:undo");
    EXPECT_TRUE(
        h.events[0].second["pixelsDataUrl"].get<std::string>().starts_with("data:image/png"));
    EXPECT_EQ(h.events[1].first, "stroke:undo");
    EXPECT_EQ(h.events[1].second["strokeId"], "stroke-9");
    EXPECT_EQ(h.events[2].first, "stroke:redo");
}

TEST(SketchEngineHistory, UndoOfAStructureStepSendsTheStackDifference) {
    EngineHarness h(8, 8);
    h.engine->addLayer();
    const std::string added = h.ids()[1];
    h.engine->removeLayer(added);
    h.startSession();
    h.engine->undo();  // brings the layer back
    ASSERT_GE(h.events.size(), 3U);
    EXPECT_EQ(h.events[0].first, "layer:add");
    EXPECT_EQ(h.events[0].second["index"], 1);
    EXPECT_EQ(h.events[1].first, "layer:pixels");
    EXPECT_EQ(h.events[2].first, "layer:reorder");
    h.events.clear();
    h.engine->redo();
    EXPECT_EQ(h.events[0].first, "layer:delete");
    // From here the history is walked to a state with the added layer present: the first undo
    // takes back the removal, the second the adding, and the redo adds the layer again. Then
    // clearAll has two layers to clear, and its undo and redo have their own events instead of a
    // stack difference.
    h.engine->undo();
    h.engine->undo();
    h.engine->redo();
    h.engine->clearAll();
    h.events.clear();
    h.engine->undo();
    h.engine->redo();
    ASSERT_EQ(h.events.size(), 2U);
    EXPECT_EQ(h.events[0].first, "canvas:undo-clear");
    EXPECT_EQ(h.events[1].first, "canvas:clear");
}

TEST(SketchEngineHistory, FloatingMarqueeAndDrawingSelectionStepsComeFirst) {
    EngineHarness h(8, 8);
    paint(h, "layer-1", {1, 1, 1, 255});
    // Set directly, so no step is recorded and the depth stays 1 while the marquee is dropped.
    EngineInternals::marquee(*h.engine) = FloatingMarquee{};
    EXPECT_TRUE(h.engine->canUndo());
    h.engine->undo();  // only drops the marquee
    EXPECT_FALSE(h.engine->marquee().has_value());
    EXPECT_EQ(h.engine->history().depth(), 1U);

    h.engine->markDrawingSelectionActive({});
    h.engine->undo();  // detaches the newest entry without reverting it, parks the selection
    EXPECT_FALSE(h.engine->drawingSelection().has_value());
    EXPECT_EQ(h.engine->history().depth(), 0U);
    EXPECT_EQ(h.pixel("layer-1", 0, 0), (raster::Rgba8{1, 1, 1, 255}));
    EXPECT_TRUE(h.engine->canRedo());
    h.engine->redo();  // brings both back
    EXPECT_TRUE(h.engine->drawingSelection().has_value());
    EXPECT_EQ(h.engine->history().depth(), 1U);

    // The pixels go from 1 to 2 and back to 1 here, whereas the undo of the selection above left
    // them as they were. What counts is whether the newest entry is older or younger than the
    // selection.
    paint(h, "layer-1", {2, 2, 2, 255});  // an entry after the selection: plain undo
    h.engine->undo();
    EXPECT_EQ(h.pixel("layer-1", 0, 0), (raster::Rgba8{1, 1, 1, 255}));
}

TEST(SketchEngineHistory, RemotePushesOnlyReportTheChange) {
    EngineHarness h;
    int dirty = 0;
    h.engine->setListener(EngineEvent::dirty, [&dirty] { ++dirty; });
    // While this flag is set, addLayer records no step but still fires the dirty listener. It has
    // to be switched off again, or later local edits would stay out of the history too.
    EngineInternals::setApplyingRemote(*h.engine, true);
    h.engine->addLayer();
    EngineInternals::setApplyingRemote(*h.engine, false);
    EXPECT_EQ(h.engine->history().depth(), 0U);
    EXPECT_EQ(dirty, 1);
}

}  // namespace
}  // namespace quillmoth::engine::testing
