/*
 * Checks how a region is lifted off a layer into a floating marquee, then moved, mirrored, deleted
 * or turned into a selection that limits drawing. The tests call free functions that take the
 * engine: createMarquee lifts the pixels, updateMarquee places them in a new box, and the commit
 * calls record the result and end the marquee. Results are read back as layer pixels, marquee
 * fields and history depth, so a step recorded twice fails just as a wrong pixel does.
 */
#include "quillmoth/engine/tools/selection.hpp"

#include <gtest/gtest.h>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/selection_clip.hpp"

namespace quillmoth::engine {
namespace {

using raster::Point;
using testing::EngineHarness;
using testing::paintedLayer;

constexpr raster::Rgba8 kRed{255, 0, 0, 255};
constexpr raster::Rgba8 kClear{0, 0, 0, 0};
constexpr raster::Rgba8 kPaper{255, 255, 255, 255};

// Corners may come in either order: {50, 40, -10, -10} is sorted and cut to 0, 0, 50, 40.
// Fractions end on whole pixels, 10.5 to 12.2 giving 10 to 12. A box that begins at x = 64 has no
// area left in a document 64 pixels wide, so no marquee is made.
TEST(Marquee, LiftClipsTheBoxToTheDocument) {
    struct Case {
        tools::TransformBox box;
        bool made;
        double x1, y1, x2, y2;
    };
    const std::vector<Case> cases{
        {{50, 40, -10, -10, 0}, true, 0, 0, 50, 40},
        {{60, 40, 70, 60, 0}, true, 60, 40, 64, 48},
        {{10.5, 10.5, 12.2, 12.2, 0}, true, 10, 10, 12, 12},
        {{64, 10, 80, 20, 0}, false, 0, 0, 0, 0},
        {{-20, -20, -5, -5, 0}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EngineHarness h(64, 48);
        paintedLayer(h);
        EXPECT_EQ(createMarquee(*h.engine, c.box, std::nullopt), c.made);
        if (!c.made) {
            EXPECT_FALSE(h.engine->marquee().has_value());
            continue;
        }
        const FloatingMarquee& m = *h.engine->marquee();
        EXPECT_EQ((std::vector<double>{m.x1, m.y1, m.x2, m.y2}),
                  (std::vector<double>{c.x1, c.y1, c.x2, c.y2}));
        EXPECT_FALSE(h.engine->history().depth() > 1);
    }
}

TEST(Marquee, MovingLeavesTransparencyOrPaperAndRecordsOneStep) {
    for (const bool background : {false, true}) {
        EngineHarness h(64, 48);
        std::string id = "layer-1";
        if (background) {
            // The background starts as white paper with this one red pixel, so once it is moved
            // away the paper colour has to fill its place.
            EngineInternals::mutableLayer(*h.engine, id)->canvas->set_pixel(12, 12, kRed);
        } else {
            id = paintedLayer(h);
        }
        const std::size_t depth = h.engine->history().depth();
        ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
        EXPECT_EQ(h.pixel(id, 12, 12), kRed);  // looks unchanged
        updateMarquee(*h.engine, {30, 10, 40, 20, 0});
        EXPECT_EQ(h.pixel(id, 12, 12), background ? kPaper : kClear);
        EXPECT_EQ(h.pixel(id, 32, 12), kRed);
        commitMarqueeTransform(*h.engine);
        EXPECT_EQ(h.engine->history().depth(), depth + 1);
        commitMarquee(*h.engine);  // nothing new to record
        EXPECT_EQ(h.engine->history().depth(), depth + 1);
        EXPECT_FALSE(h.engine->marquee().has_value());
        h.engine->undo();
        EXPECT_EQ(h.pixel(id, 12, 12), kRed);
        EXPECT_NE(h.pixel(id, 32, 12), kRed);
    }
}

TEST(Marquee, NegativeSizesMirrorAndDeleteRemovesForGood) {
    EngineHarness h(64, 48);
    const std::string id = paintedLayer(h);
    LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, id);
    layer->canvas->set_pixel(10, 10, raster::Rgba8{0, 0, 255, 255});
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    // With x1 greater than x2 the content is flipped: of the lifted columns 10 to 19, column 10
    // lands at 19.
    updateMarquee(*h.engine, {20, 10, 10, 20, 0});
    EXPECT_EQ(h.pixel(id, 19, 10), (raster::Rgba8{0, 0, 255, 255}));
    mirrorMarquee(*h.engine, "horizontal");  // back the way it was, recorded at once
    EXPECT_EQ(h.pixel(id, 10, 10), (raster::Rgba8{0, 0, 255, 255}));

    deleteMarquee(*h.engine);
    EXPECT_FALSE(h.engine->marquee().has_value());
    EXPECT_EQ(h.pixel(id, 15, 15), kClear);
    const std::size_t depth = h.engine->history().depth();
    h.engine->undo();
    EXPECT_EQ(h.pixel(id, 15, 15), kRed);
    EXPECT_EQ(h.engine->history().depth(), depth - 1);
}

TEST(Marquee, LassoLiftsOnlyInsideThePolygon) {
    EngineHarness h(64, 48);
    const std::string id = paintedLayer(h);
    const std::vector<Point> triangle{{10, 10}, {20, 10}, {10, 20}};
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, triangle));
    const FloatingMarquee& m = *h.engine->marquee();
    ASSERT_EQ(m.lassoPoints.size(), 3U);
    // Lasso points are kept as fractions of the box: (20, 10) in a box from 10 to 20 becomes (1,
    // 0).
    EXPECT_EQ(m.lassoPoints[1], (Point{1, 0}));
    EXPECT_EQ(m.selectionCanvas->pixel(1, 1), kRed);
    // selectionCanvas counts from the box's corner, so (8, 8) is (18, 18) in the document, beyond
    // the slanted edge where x + y = 30. layerBackground below uses document coordinates.
    EXPECT_EQ(m.selectionCanvas->pixel(8, 8).a, 0);
    EXPECT_EQ(m.layerBackground->pixel(18, 18), kRed);  // outside the polygon stays
    EXPECT_EQ(m.layerBackground->pixel(11, 11), kClear);
}

TEST(DrawingSelection, PointTestHonoursRotationAndEvenOdd) {
    DrawingSelection box{10, 10, 30, 20, 0, {}};
    EXPECT_TRUE(pointInSelection(box, 11, 11));
    EXPECT_FALSE(pointInSelection(box, 31, 15));
    box.rotation = 90;  // about (20, 15): now 10 wide and 20 high
    // The turned box spans x 15 to 25 and y 5 to 25, which drops (11, 15) and takes in (20, 6).
    EXPECT_FALSE(pointInSelection(box, 11, 15));
    EXPECT_TRUE(pointInSelection(box, 20, 6));
    // A self-crossing bow tie: its middle strip is inside once, the crossing points by even-odd.
    DrawingSelection bow{0, 0, 100, 100, 0, std::vector<Point>{{0, 0}, {1, 1}, {1, 0}, {0, 1}}};
    // A ray to the right from (5, 50) meets both diagonals and the right edge, three crossings and
    // so inside; from (50, 5) it meets one diagonal and the edge, two crossings and so outside.
    EXPECT_TRUE(pointInSelection(bow, 5, 50));
    EXPECT_FALSE(pointInSelection(bow, 50, 5));
    // Two points make no polygon: the whole box.
    DrawingSelection line{0, 0, 10, 10, 0, std::vector<Point>{{0, 0}, {1, 1}}};
    EXPECT_TRUE(pointInSelection(line, 9, 1));
}

TEST(DrawingSelection, ActivationCommitsTheMarqueeAndClipsStrokes) {
    EngineHarness h(64, 48);
    paintedLayer(h);
    EXPECT_TRUE(pointInSelection(*h.engine, 50, 40));  // no selection: everything
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    activateDrawingSelection(*h.engine);
    EXPECT_FALSE(h.engine->marquee().has_value());
    ASSERT_TRUE(h.engine->drawingSelection().has_value());
    EXPECT_TRUE(pointInSelection(*h.engine, 15, 15));
    EXPECT_FALSE(pointInSelection(*h.engine, 25, 15));

    raster::Surface target(64, 48);
    raster::Canvas canvas(target.view());
    EXPECT_TRUE(clipToSelection(*h.engine, canvas));
    canvas.fill_rect({0, 0, 64, 48}, raster::Paint::solid(raster::Rgb8{0, 255, 0}));
    EXPECT_EQ(target.pixel(15, 15).a, 255);
    EXPECT_EQ(target.pixel(25, 15).a, 0);

    // Undo parks it, redo brings it back; clearing forgets it.
    h.engine->undo();
    EXPECT_FALSE(h.engine->drawingSelection().has_value());
    h.engine->redo();
    EXPECT_TRUE(h.engine->drawingSelection().has_value());
    clearDrawingSelection(*h.engine);
    // The double negative expects true: with the selection gone, (0, 0) counts as inside although
    // the old box did not cover it.
    EXPECT_FALSE(pointInSelection(*h.engine, 0, 0) == false);
}

TEST(Mirror, FlipsASelectedShapeAsOneStep) {
    EngineHarness h(64, 48);
    ShapeRecord tri;
    tri.type = "triangle";
    tri.x1 = 1;
    tri.y1 = 2;
    tri.x2 = 30;
    tri.y2 = 40;
    const std::string id = *h.engine->createShapeLayer(tri);
    const std::size_t depth = h.engine->history().depth();
    // No marquee exists here, so the call acts on the new shape layer and swaps y1 and y2 in its
    // record; the extent from 2 to 40 stays the same.
    mirrorSelection(*h.engine, "vertical");
    EXPECT_EQ(h.engine->findLayer(id)->shape->y1, 40);
    EXPECT_EQ(h.engine->findLayer(id)->shape->y2, 2);
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
}

}  // namespace
}  // namespace quillmoth::engine
