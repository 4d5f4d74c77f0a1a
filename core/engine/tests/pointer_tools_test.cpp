// Presses, drags and releases of the select, text, shape and pen-path tools.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/tools/selection.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine {
namespace {

using raster::Point;
using testing::EngineHarness;

// The default of 1 is the primary button held down; releases and hovering moves pass 0.
PointerInput at(Point p, int buttons = 1) {
    PointerInput e;
    e.x = p.x;
    e.y = p.y;
    e.buttons = buttons;
    return e;
}

// Press at the first point, move through the others with the button held, release at the last.
void drag(SketchEngine& e, const std::vector<Point>& path) {
    // The path needs at least one point. With exactly one, the loop does not run and the result is
    // a press and a release on the same spot, which is what click relies on.
    e.pointerDown(at(path.front()));
    for (std::size_t i = 1; i < path.size(); ++i) e.pointerMove(at(path[i]));
    e.pointerUp(at(path.back(), 0));
}

void click(SketchEngine& e, Point p) {
    drag(e, {p});
}

// The new layer becomes the active one, so its id can be read back from the engine. The harness
// already has one layer, which makes two in all.
std::string rasterLayer(EngineHarness& h) {
    h.engine->addLayer();
    return h.engine->activeLayerId();
}

ShapeRecord rectShape(double x1, double y1, double x2, double y2) {
    ShapeRecord s;
    s.type = "rect";
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.lineWidth = 2;
    return s;
}

std::vector<double> box(const FloatingMarquee& m) {
    return {m.x1, m.y1, m.x2, m.y2};
}

// The corners are reported as stored, without sorting them, so a shape dragged upwards shows y1
// greater than y2.
std::vector<double> box(const ShapeRecord& s) {
    return {s.x1, s.y1, s.x2, s.y2};
}

TEST(MarqueeDrag, TheReleaseLiftsTheDraggedRectangleFromFivePixelsUp) {
    struct Case {
        Point from, to;
        bool made;
        std::vector<double> lifted;
    };
    // Both sides have to reach 5 pixels. In the fractional case the height is 15.7 - 5.2 = 10.5,
    // rounded up to 11; the top edge floors to 5, so the bottom is 5 + 11 = 16. Across, 20.5
    // floors to 20 and the width of 10 gives 30.
    const std::vector<Case> cases{
        {{10, 10}, {14, 50}, false, {}},    // 4 wide
        {{10, 10}, {40, 14.5}, false, {}},  // 4.5 high
        {{10, 10}, {15, 15}, true, {10, 10, 15, 15}},
        {{50, 40}, {-10, -10}, true, {0, 0, 50, 40}},  // dragged up and left, past the edge
        // Fractional corners: the left edge floors, the width is the ceiling of the dragged width.
        {{20.5, 5.2}, {30.5, 15.7}, true, {20, 5, 30, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x);
        EngineHarness h(64, 48);
        rasterLayer(h);
        h.engine->setTool("select");
        h.engine->pointerDown(at(c.from));
        h.engine->pointerMove(at(c.to));
        ASSERT_TRUE(h.engine->pointerTools().marqueeDrag.has_value());
        // The running drag keeps the raw pointer position, even (-10, -10) outside the canvas.
        // Clipping shows only in the lifted rectangle.
        EXPECT_EQ(h.engine->pointerTools().marqueeDrag->end, c.to);
        h.engine->pointerUp(at(c.to, 0));
        // The drag state is cleared by the release whether or not a marquee came of it.
        EXPECT_FALSE(h.engine->pointerTools().marqueeDrag.has_value());
        ASSERT_EQ(h.engine->marquee().has_value(), c.made);
        if (c.made) {
            EXPECT_EQ(box(*h.engine->marquee()), c.lifted);
        }
    }
}

TEST(MarqueeDrag, ALassoNeedsThreePointsAndKeepsItsPolygon) {
    EngineHarness h(64, 48);
    rasterLayer(h);
    h.engine->setTool("select");
    h.engine->setToolModes({.selectionMode = "lasso"});
    // Two points (the second move is under a pixel away, so it adds none): nothing.
    drag(*h.engine, {{10, 10}, {30, 10}, {30.5, 10.4}});
    EXPECT_FALSE(h.engine->marquee().has_value());

    // The polygon is enclosed by the box from (10, 10) to (40, 30).
    drag(*h.engine, {{10, 10}, {40, 10}, {10, 30}});
    ASSERT_TRUE(h.engine->marquee().has_value());
    const FloatingMarquee& m = *h.engine->marquee();
    EXPECT_EQ(box(m), (std::vector<double>{10, 10, 40, 30}));
    // The points are stored as fractions of the box: (40, 10) becomes ((40 - 10) / 30, (10 - 10) /
    // 20) = (1, 0), and (10, 30) becomes (0, 1).
    EXPECT_EQ(m.lassoPoints, (std::vector<Point>{{0, 0}, {1, 0}, {0, 1}}));
}

TEST(MarqueeDrag, ADragOverTextSelectsTheTextInstead) {
    for (const std::string mode : {"rect", "lasso"}) {
        SCOPED_TRACE(mode);
        EngineHarness h(200, 100);
        const std::string paper = rasterLayer(h);
        const std::string text = h.engine->createTextLayer(100, 60, false, false);
        h.engine->commitTextEdit(text, "Hi");
        // Committing the edit hands the active layer back to the raster layer. The test depends on
        // this, as the switch to the text layer at the end would otherwise prove nothing.
        ASSERT_EQ(h.engine->activeLayerId(), paper);
        const auto bounds = h.engine->textBounds(text);
        ASSERT_TRUE(bounds.has_value());
        h.engine->setTool("select");
        h.engine->setToolModes({.selectionMode = mode});
        // From the left, ending exactly on the text's left edge: touching counts.
        drag(*h.engine,
             {{10, bounds->y1 - 4}, {bounds->x1, bounds->y1 - 4}, {bounds->x1, bounds->y2}});
        EXPECT_FALSE(h.engine->marquee().has_value());
        EXPECT_EQ(h.engine->selectedTextLayerId(), text);
        EXPECT_EQ(h.engine->activeLayerId(), text);
    }
}

TEST(SelectPress, ADrawingSelectionSwallowsPressesInsideAndClearsOnOnesOutside) {
    EngineHarness h(64, 48);
    rasterLayer(h);
    // The drawing selection is made from a marquee, so the marquee has to exist before
    // activateDrawingSelection is called.
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 30, 30, 0}, std::nullopt));
    activateDrawingSelection(*h.engine);
    ASSERT_TRUE(h.engine->drawingSelection().has_value());
    h.engine->setTool("select");

    // The press point decides: it lies inside the selection, so the whole drag is swallowed
    // although it ends outside.
    drag(*h.engine, {{20, 20}, {50, 40}});
    EXPECT_TRUE(h.engine->drawingSelection().has_value());
    EXPECT_FALSE(h.engine->marquee().has_value());

    // The press outside clears the selection and also starts a new marquee in the same drag. Its
    // height of 5 pixels is just enough to be lifted.
    drag(*h.engine, {{40, 40}, {50, 45}});
    EXPECT_FALSE(h.engine->drawingSelection().has_value());
    ASSERT_TRUE(h.engine->marquee().has_value());
    EXPECT_EQ(box(*h.engine->marquee()), (std::vector<double>{40, 40, 50, 45}));
}

TEST(SelectPress, APressCommitsAFloatingMarqueeFirst) {
    EngineHarness h(64, 48);
    const std::string id = rasterLayer(h);
    EngineInternals::mutableLayer(*h.engine, id)->canvas->set_pixel(12, 12, {255, 0, 0, 255});
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    // Moves the floating pixels 20 to the right, so the red one from (12, 12) has to land at (32,
    // 12) once committed.
    updateMarquee(*h.engine, {30, 10, 40, 20, 0});
    // Read after the marquee was made and moved, so that the one extra step counted below belongs
    // to the commit alone.
    const std::size_t depth = h.engine->history().depth();
    h.engine->setTool("select");
    // The click is too small to lift a marquee of its own, so none may be left afterwards.
    click(*h.engine, {5, 40});
    EXPECT_FALSE(h.engine->marquee().has_value());
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    EXPECT_EQ(h.pixel(id, 32, 12).r, 255);
}

TEST(ShapeCreation, AClickMakesAHundredPixelShapeAndADragKeepsItsCorners) {
    struct Case {
        std::string type;
        Point from, to;
        std::vector<double> box;
    };
    // A press that barely moves gives a shape 100 pixels wide centred on the press: (100, 80)
    // becomes 50 to 150 across and 30 to 130 down. Lines and arrows come out horizontal at the
    // height of the press, so the arrow's one-pixel rise is ignored. Larger drags keep their two
    // points as corners.
    const std::vector<Case> cases{
        {"rect", {100, 80}, {103, 83}, {50, 30, 150, 130}},
        {"line", {100, 80}, {100, 80}, {50, 80, 150, 80}},
        {"arrow", {100, 80}, {102, 79}, {50, 80, 150, 80}},
        {"ellipse", {20, 30}, {120, 90}, {20, 30, 120, 90}},
        // Dragged from bottom left to top right: the flip stays in the record.
        {"triangle", {20, 90}, {120, 30}, {20, 90, 120, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EngineHarness h(200, 160);
        const std::string paper = rasterLayer(h);
        h.engine->setTool("shape");
        h.engine->setToolModes({.shapeType = c.type, .cornerRadius = 6});
        h.engine->setBrushSize(7);
        h.engine->setColorRgb({10, 20, 30});
        // Taken after the tool settings, so only the creation of the shape is counted.
        const std::size_t depth = h.engine->history().depth();
        drag(*h.engine, {c.from, c.to});
        const LayerRecord* layer = h.engine->activeLayer();
        // The drag leaves the new shape active. The pointer is used only up to the undo below,
        // which removes that layer.
        ASSERT_TRUE(layer != nullptr && layer->isShape);
        EXPECT_EQ(box(*layer->shape), c.box);
        EXPECT_EQ(layer->shape->color, "rgb(10,20,30)");
        EXPECT_EQ(layer->shape->lineWidth, 7);
        EXPECT_EQ(layer->shape->cornerRadius, 6);
        EXPECT_EQ(layer->shape->rotation, 0);
        EXPECT_FALSE(layer->shape->filled.has_value());
        EXPECT_EQ(h.engine->selectedShapeLayerId(), layer->id);
        // Creating a shape switches to the select tool, with the new shape selected and ready to
        // be moved.
        EXPECT_EQ(h.engine->tool(), "select");
        EXPECT_EQ(h.engine->history().depth(), depth + 1);
        h.engine->undo();
        // The two layers left are the harness's own and the raster layer, which is active again.
        EXPECT_EQ(h.engine->layers().size(), 2U);
        EXPECT_EQ(h.engine->activeLayerId(), paper);
    }
}

TEST(BodyDrag, OnlyAShapeSelectedBeforeThePressMovesAndTheDragIsOneStep) {
    EngineHarness h(200, 160);
    const std::string paper = rasterLayer(h);
    const std::string shape = *h.engine->createShapeLayer(rectShape(20, 20, 60, 50));
    // Ends the selection that creating the shape left behind and makes the raster layer active
    // again, so the first press below meets an unselected shape.
    h.engine->commitShapeSelection();
    ASSERT_EQ(h.engine->activeLayerId(), paper);
    h.engine->setTool("select");
    const std::size_t depth = h.engine->history().depth();

    // Not selected yet: the press selects it, the drag moves nothing.
    drag(*h.engine, {{30, 30}, {40, 40}, {60, 60}});
    EXPECT_EQ(h.engine->selectedShapeLayerId(), shape);
    EXPECT_EQ(box(*h.engine->findLayer(shape)->shape), (std::vector<double>{20, 20, 60, 50}));
    EXPECT_EQ(h.engine->history().depth(), depth);

    // Selected: the drag moves it by the pointer offset and records one step at the release.
    drag(*h.engine, {{30, 30}, {33, 31}, {40, 35}, {55, 45}});
    EXPECT_EQ(box(*h.engine->findLayer(shape)->shape), (std::vector<double>{45, 35, 85, 65}));
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    EXPECT_EQ(h.engine->selectedShapeLayerId(), shape);
    h.engine->undo();
    EXPECT_EQ(box(*h.engine->findLayer(shape)->shape), (std::vector<double>{20, 20, 60, 50}));

    // A press within 4 pixels is no drag.
    h.engine->selectShape(shape);
    // The pointer travels sqrt(9 + 4), about 3.6 pixels, which is under the limit.
    drag(*h.engine, {{30, 30}, {33, 32}});
    EXPECT_EQ(box(*h.engine->findLayer(shape)->shape), (std::vector<double>{20, 20, 60, 50}));
}

TEST(BodyDrag, APressOnTheSelectedTextWithoutADragAsksForItsEditor) {
    EngineHarness h(200, 100);
    rasterLayer(h);
    h.engine->setTool("text");
    int requests = 0;
    h.engine->setListener(EngineEvent::textEditRequested, [&requests] { ++requests; });
    // A click with the text tool creates a text layer at the rounded position, (40.4, 60.6)
    // becoming (40, 61), and asks for its editor with the whole text selected.
    click(*h.engine, {40.4, 60.6});
    const std::string text = h.engine->activeLayerId();
    ASSERT_TRUE(h.engine->textEditRequest().has_value());
    EXPECT_EQ(h.engine->textEditRequest()->layerId, text);
    EXPECT_TRUE(h.engine->textEditRequest()->selectAll);
    EXPECT_EQ(h.engine->findLayer(text)->text->x, 40);
    EXPECT_EQ(h.engine->findLayer(text)->text->y, 61);
    h.engine->commitTextEdit(text, "Hello");
    // Cleared so that a request seen later must come from a later click.
    h.engine->clearTextEditRequest();

    h.engine->setTool("select");
    // Measured after the commit, because the bounds depend on the text.
    const auto bounds = *h.engine->textBounds(text);
    const Point inside{(bounds.x1 + bounds.x2) / 2, (bounds.y1 + bounds.y2) / 2};
    click(*h.engine, inside);  // selects
    EXPECT_EQ(h.engine->selectedTextLayerId(), text);
    EXPECT_FALSE(h.engine->textEditRequest().has_value());
    click(*h.engine, inside);  // already selected: open the editor, caret at the end
    ASSERT_TRUE(h.engine->textEditRequest().has_value());
    EXPECT_FALSE(h.engine->textEditRequest()->selectAll);
    // One request came from creating the text and one from the second click; the click that only
    // selected it sent none.
    EXPECT_EQ(requests, 2);

    // Moves the selected text by the pointer offset of (10, 5), from (40, 61) to (50, 66).
    drag(*h.engine, {inside, {inside.x + 10, inside.y + 5}});
    EXPECT_EQ(h.engine->findLayer(text)->text->x, 50);
    EXPECT_EQ(h.engine->findLayer(text)->text->y, 66);
}

// Starts each test with an active raster layer and the pen in path mode with size 5. Clicks then
// collect anchors in pointerTools().penPath, and only a finished path becomes a shape layer, which
// paths() finds.
class PenPath : public ::testing::Test {
  protected:
    PenPath() {
        paper = rasterLayer(h);
        h.engine->setTool("pen");
        h.engine->setBrushSize(5);
        h.engine->setPenPathMode(true);
    }
    // Returns the path layers in layer order. The pointers lead into the engine's own layer list,
    // so fetch them again after anything that adds or removes layers. The shape is read only once
    // isShape holds.
    std::vector<const LayerRecord*> paths() const {
        std::vector<const LayerRecord*> out;
        for (const auto& layer : h.engine->layers()) {
            if (layer.isShape && layer.shape->type == "path") out.push_back(&layer);
        }
        return out;
    }
    EngineHarness h{200, 160};
    std::string paper;
};

TEST_F(PenPath, APressNearTheFirstAnchorClosesThePathInOneStep) {
    const std::size_t depth = h.engine->history().depth();
    click(*h.engine, {20, 20});
    // A drag of more than 3 pixels gives symmetric handles.
    drag(*h.engine, {{100, 20}, {110, 40}});
    ASSERT_EQ(h.engine->pointerTools().penPath.anchors.size(), 2U);
    // The anchor sits at the press point. The drag of (10, 20) becomes the outgoing handle and its
    // opposite, (-10, -20), the incoming one, both relative to the anchor.
    EXPECT_EQ(h.engine->pointerTools().penPath.anchors[1],
              (tools::PixelAnchor{100, 20, -10, -20, 10, 20}));
    // Closes the path instead of placing a third anchor, which is why two are expected below.
    click(*h.engine, {28, 26});  // 10 pixels from the first anchor
    const auto made = paths();
    ASSERT_EQ(made.size(), 1U);
    const ShapeRecord& s = *made[0]->shape;
    EXPECT_TRUE(s.closed.value_or(false));
    EXPECT_EQ(s.lineWidth, 5);
    // The box takes in the handle ends as well as the anchors: (100, 20) with handles of (10, 20)
    // either way reaches from y = 0 to y = 40 and out to x = 110.
    EXPECT_EQ(box(s), (std::vector<double>{20, 0, 110, 40}));
    EXPECT_EQ(s.anchors->size(), 2U);
    // Unlike the shape tool, a finished path is not selected and the raster layer stays active, so
    // drawing can go on.
    EXPECT_FALSE(h.engine->selectedShapeLayerId().has_value());
    EXPECT_EQ(h.engine->activeLayerId(), paper);
    EXPECT_TRUE(h.engine->pointerTools().penPath.anchors.empty());
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    EXPECT_FALSE(h.engine->isDrawing());
}

TEST_F(PenPath, AShortDragKeepsHandlesAtZeroAndOneAnchorNeverCloses) {
    // The drag covers about 2.8 pixels, just under the 3 needed for handles.
    drag(*h.engine, {{20, 20}, {22, 22}});
    EXPECT_EQ(h.engine->pointerTools().penPath.anchors[0],
              (tools::PixelAnchor{20, 20, 0, 0, 0, 0}));
    // The same distance from the first anchor as the closing click in the test above, but with a
    // single anchor it only adds a second one.
    click(*h.engine, {28, 26});
    EXPECT_EQ(h.engine->pointerTools().penPath.anchors.size(), 2U);
    EXPECT_TRUE(paths().empty());
    // A move with no button held updates the hover point and places nothing.
    h.engine->pointerMove(at({60, 70}, 0));
    EXPECT_EQ(h.engine->pointerTools().penPath.hover, (Point{60, 70}));
}

TEST_F(PenPath, MirrorCopiesAreSeparateLayersUndoneTogether) {
    h.engine->setMirror("x", 100, 80);
    const std::size_t depth = h.engine->history().depth();
    click(*h.engine, {20, 20});
    click(*h.engine, {60, 50});
    h.engine->finishPenPath();
    const auto made = paths();
    ASSERT_EQ(made.size(), 2U);
    // The fallback of true makes an unset flag fail, so an open path has to be stored as
    // explicitly not closed.
    EXPECT_FALSE(made[0]->shape->closed.value_or(true));
    EXPECT_EQ(box(*made[0]->shape), (std::vector<double>{20, 20, 60, 50}));
    // Mirrored about x = 100: 20 becomes 180 and 60 becomes 140, while the heights stay the same.
    EXPECT_EQ(box(*made[1]->shape), (std::vector<double>{140, 20, 180, 50}));
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    h.engine->undo();
    EXPECT_TRUE(paths().empty());

    h.engine->setMirror("circle", 100, 80);
    click(*h.engine, {20, 20});
    click(*h.engine, {60, 50});
    h.engine->setPenPathMode(false);  // leaving the mode keeps what was drawn
    // The circle mirror gives four paths in all; the earlier pair was undone, so only these are
    // counted.
    EXPECT_EQ(paths().size(), 4U);
}

TEST_F(PenPath, ADoubleClickDropsTheAnchorItsSecondClickPlaced) {
    click(*h.engine, {20, 20});
    click(*h.engine, {60, 50});
    click(*h.engine, {62, 51});
    // The three clicks placed three anchors, as the last is too far from the first to close the
    // path. The double click removes the third and finishes the path with two.
    h.engine->penPathDoubleClick();
    const auto made = paths();
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(made[0]->shape->anchors->size(), 2U);

    click(*h.engine, {20, 20});
    h.engine->finishPenPath();  // one anchor makes nothing
    // The count is still the one path made above, and the lone anchor is thrown away so that it
    // cannot leak into the next path.
    EXPECT_EQ(paths().size(), 1U);
    EXPECT_TRUE(h.engine->pointerTools().penPath.anchors.empty());
}

}  // namespace
}  // namespace quillmoth::engine
