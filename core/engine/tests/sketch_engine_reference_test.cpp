/*
 * Checks reference images: where they are placed, what they do to the white paper, and how long
 * their decoded pixels are kept. Adding the first reference turns the paper transparent so that
 * the image below it shows, and removing the last one or undoing the adding makes it white again.
 * A move is a transform that is begun, updated and committed, with the layer redrawn from the
 * decoded image. applyReference differs from addReference in that it replaces the document and
 * leaves nothing to undo.
 */
#include <gtest/gtest.h>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"

namespace quillmoth::engine::testing {
namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};

TEST(ReferenceImages, CoverPlacementCentresAndCrops) {
    EngineHarness h(100, 50);
    // The image is scaled to cover the document and centred. The scale is the larger of 100 / 40
    // and 50 / 40, so 2.5 gives 100 by 100, and y = (50 - 100) / 2 = -25 crops the top and bottom
    // equally.
    h.engine->addReference({solidPng(4, 4, {0, 0, 255, 255}), 40, 40});
    const auto& place = *h.engine->layers()[0].referenceImage;
    EXPECT_EQ(place.width, 100);
    EXPECT_EQ(place.height, 100);
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, -25);
    EXPECT_EQ(h.engine->layers()[0].name, "Reference");
    EXPECT_EQ(h.engine->activeLayerId(), h.ids()[0]);
}

TEST(ReferenceImages, FirstReferenceClearsThePaperAndUndoMakesItWhiteAgain) {
    EngineHarness h(6, 4);
    LayerRecord* bg = EngineInternals::mutableLayer(*h.engine, "layer-1");
    bg->canvas->set_pixel(0, 0, {100, 150, 200, 255});  // light blue paint on the paper
    h.engine->addReference({solidPng(2, 2, {255, 0, 0, 255}), 2, 2});
    EXPECT_EQ(h.pixel("layer-1", 3, 3).a, 0);  // white became transparent
    // m = 100, k = 155: (0, 50, 100) × 255 / 155 = (0, 82, 165), alpha 155.
    EXPECT_EQ(raster::unpremultiply(h.pixel("layer-1", 0, 0)), (raster::Rgba8{0, 82, 165, 155}));
    h.engine->undo();
    EXPECT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
    EXPECT_EQ(h.pixel("layer-1", 3, 3), kWhite);
    // The clearing loses nothing. In premultiplied form the pixel was (0, 50, 100) with alpha 155,
    // and white showing through the remaining 100 adds 100 to each channel, which gives (100, 150,
    // 200) again.
    EXPECT_EQ(h.pixel("layer-1", 0, 0), (raster::Rgba8{100, 150, 200, 255}));
}

TEST(ReferenceImages, SecondReferenceGoesAboveTheFirstAndPaperReturnsWithTheLast) {
    EngineHarness h(6, 4);
    h.engine->addLayer();
    h.engine->addReference({solidPng(2, 2, {255, 0, 0, 255}), 2, 2});
    h.engine->addReference({solidPng(2, 2, {0, 255, 0, 255}), 2, 2});
    const auto ids = h.ids();
    EXPECT_EQ(h.names(),
              (std::vector<std::string>{"Reference", "Reference 2", "Background", "Layer 1"}));
    h.engine->removeLayer(ids[0]);
    EXPECT_EQ(h.pixel("layer-1", 1, 1).a, 0);  // one reference left: still clear
    h.engine->removeLayer(ids[1]);
    EXPECT_EQ(h.pixel("layer-1", 1, 1), kWhite);
    // Undoing the removal brings a reference back, so the paper has to be cleared again along with
    // it.
    h.engine->undo();
    EXPECT_EQ(h.pixel("layer-1", 1, 1).a, 0);
}

TEST(ReferenceImages, MovingIsOneStepOnlyWhenThePlacementChanged) {
    EngineHarness h(20, 20);
    h.engine->addReference({solidPng(2, 2, {255, 0, 0, 255}), 2, 2});
    const std::string id = h.ids()[0];
    h.engine->beginReferenceTransform(id);
    // A transform that is begun and committed without a change of placement records nothing, so
    // the depth stays at the one step from addReference.
    h.engine->commitReferenceTransform();
    EXPECT_EQ(h.engine->history().depth(), 1U);
    h.engine->beginReferenceTransform(id);
    h.engine->updateReferencePlacement(id, {10, 10, 4, 2});
    // The four numbers act as two opposite corners in either order, and each update replaces the
    // one before. From 15 to 5 gives x = 5 and width 10; from 12 to 5 gives a height of 7, which
    // is raised to 8.
    h.engine->updateReferencePlacement(id, {15, 12, 5, 5});
    h.engine->commitReferenceTransform();
    EXPECT_EQ(h.engine->history().depth(), 2U);
    const auto& place = *h.engine->findLayer(id)->referenceImage;
    EXPECT_EQ(place.x, 5);
    EXPECT_EQ(place.width, 10);
    EXPECT_EQ(place.height, 8);  // at least 8
    EXPECT_EQ(h.pixel(id, 0, 0).a, 0);
    EXPECT_EQ(h.pixel(id, 9, 8), (raster::Rgba8{255, 0, 0, 255}));
    h.engine->undo();
    EXPECT_EQ(h.engine->findLayer(id)->referenceImage->width, 20);
    EXPECT_EQ(h.pixel(id, 0, 0), (raster::Rgba8{255, 0, 0, 255}));
}

TEST(ReferenceImages, ApplyReferenceStartsANewDocument) {
    EngineHarness h(8, 8);
    h.engine->addLayer();
    h.engine->applyReference({solidPng(2, 2, {0, 0, 0, 255}), 2, 2});
    EXPECT_EQ(h.ids(), (std::vector<std::string>{"layer-1", "layer-2"}));
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Reference", "Background"}));
    EXPECT_EQ(h.engine->activeLayerId(), "layer-2");
    EXPECT_EQ(h.pixel("layer-2", 0, 0).a, 0);
    EXPECT_FALSE(h.engine->canUndo());
    std::optional<std::string> error;
    // When the image cannot be decoded, the callback gets the error and the document from the
    // earlier call keeps its two layers.
    h.engine->applyReference({"data:image/png;base64,bm9wZQ==", 2, 2},
                             [&error](auto e) { error = e; });
    EXPECT_EQ(error, "Failed to load image");
    EXPECT_EQ(h.ids().size(), 2U);
}

}  // namespace
}  // namespace quillmoth::engine::testing

namespace quillmoth::engine::testing {
namespace {

// A decoded reference image lives while a layer or an undo step can still draw it, and no longer.
TEST(ReferenceImages, DecodedImagesAreHeldOnlyWhileARecordCanDrawThem) {
    EngineHarness h(20, 20);
    h.engine->addReference({solidPng(2, 2, {255, 0, 0, 255}), 2, 2});
    const std::string id = h.ids()[0];
    EXPECT_EQ(h.engine->decodedImageCount(), 1U);
    h.engine->removeLayer(id);
    EXPECT_EQ(h.engine->decodedImageCount(), 1U);  // undo can bring it back
    h.engine->undo();
    // A new placement is drawn from the decoded image and not from the layer's old pixels, which
    // is why the image has to outlive the removal and its undo.
    h.engine->updateReferencePlacement(id, {0, 0, 10, 10});
    EXPECT_EQ(h.pixel(id, 5, 5), (raster::Rgba8{255, 0, 0, 255}));  // moved and drawn again
    // Loading a document replaces the layers and also drops the steps that could have brought the
    // reference back, so nothing is left that needs the image.
    h.engine->loadDocument(R"({"__v":1,"layers":[]})");
    EXPECT_EQ(h.engine->decodedImageCount(), 0U);
}

}  // namespace
}  // namespace quillmoth::engine::testing
