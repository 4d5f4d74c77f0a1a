/*
 * Tests shape and text layers through creation, selection, editing, hit testing and undo. Updates
 * to both kinds take a flag: true records a history step at once, while false records none until
 * commitVectorTransform turns the whole run of changes into one step. A new text layer is likewise
 * unrecorded until its edit is committed. The tests follow this through the history depth, and
 * check the layer's record, its pixels or the events sent out.
 */
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace quillmoth::engine {
namespace {

using testing::EngineHarness;

// Builds a red rectangle with a line width of 2 from two opposite corners. Tests that need another
// kind of shape change the type afterwards.
ShapeRecord rect(double x1, double y1, double x2, double y2) {
    ShapeRecord s;
    s.type = "rect";
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.color = "rgb(255,0,0)";
    s.lineWidth = 2;
    return s;
}

TEST(ShapeLayers, CreationDrawsSelectsAndIsOneStep) {
    EngineHarness h(64, 48);
    // Needed because this test reads h.events further down; tests that do not look at events leave
    // it out.
    h.startSession();
    const auto id = h.engine->createShapeLayer(rect(10, 10, 30, 30));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(h.names().back(), "Rectangle");
    EXPECT_EQ(h.engine->activeLayerId(), *id);
    EXPECT_EQ(h.engine->selectedShapeLayerId(), *id);
    // The left edge at x 10 has ink and the middle at 20, 20 has none, so the rectangle is stroked
    // and not filled.
    EXPECT_GT(h.pixel(*id, 10, 20).a, 0);
    EXPECT_EQ(h.pixel(*id, 20, 20).a, 0);
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events.back().first, "shape:upsert");
    EXPECT_EQ(h.events.back().second["layerName"], "Rectangle");

    // Committing the selection returns to the raster layer; undo removes the layer.
    h.engine->commitShapeSelection();
    EXPECT_EQ(h.engine->activeLayerId(), "layer-1");
    EXPECT_FALSE(h.engine->selectedShapeLayerId().has_value());
    h.engine->undo();
    EXPECT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
    // Nothing is left to undo, so creating and selecting the layer took one step and committing
    // the selection added none.
    EXPECT_FALSE(h.engine->canUndo());

    ShapeRecord unknown = rect(0, 0, 5, 5);
    unknown.type = "blob";
    // An unknown type yields no id and an empty list yields an empty result. The count of ids
    // below shows that neither added a layer.
    EXPECT_FALSE(h.engine->createShapeLayer(unknown).has_value());
    EXPECT_TRUE(h.engine->createShapeLayers({}).empty());
    EXPECT_EQ(h.ids().size(), 1U);
}

TEST(ShapeLayers, SeveralShapesAreOneUndoStep) {
    EngineHarness h;
    // Both y values are 5, so the box has no height, and the shapes are still created.
    ShapeRecord line = rect(0, 5, 20, 5);
    line.type = "path";
    line.anchors = std::vector<ShapeAnchor>{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
    const auto ids = h.engine->createShapeLayers({line, line, line});
    EXPECT_EQ(ids.size(), 3U);
    EXPECT_EQ(h.engine->activeLayerId(), ids.back());
    // A single undo takes away all three layers and leaves the starting one.
    h.engine->undo();
    EXPECT_EQ(h.ids().size(), 1U);
}

TEST(ShapeLayers, DragUpdatesRecordOneStepAtCommit) {
    EngineHarness h;
    const std::string id = *h.engine->createShapeLayer(rect(10, 10, 30, 30));
    const std::size_t depth = h.engine->history().depth();
    h.engine->updateShape(id, {{"x1", 12}, {"x2", 32}}, false);
    h.engine->updateShape(id, {{"x1", 14}, {"x2", 34}}, false);
    // Neither update of the drag has touched the history; the commit below adds the one step for
    // both.
    EXPECT_EQ(h.engine->history().depth(), depth);
    h.engine->commitVectorTransform();
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    EXPECT_EQ(h.engine->shapeBounds(id)->x1, 14);
    // The old picture is cleared as the shape moves: the edge is now drawn at x 14, and x 10 is
    // empty again.
    EXPECT_GT(h.pixel(id, 14, 20).a, 0);
    EXPECT_EQ(h.pixel(id, 10, 20).a, 0);

    // A flip swaps the corners in one step; a null member is removed.
    h.engine->updateShape(id, {{"x1", 34}, {"x2", 14}, {"cornerRadius", 4}}, true);
    EXPECT_EQ(h.engine->history().depth(), depth + 2);
    h.engine->updateShape(id, {{"cornerRadius", nullptr}}, true);
    EXPECT_FALSE(h.engine->findLayer(id)->shape->cornerRadius.has_value());
    // Steps come back in reverse order: first the removal of the radius, then the flip that had
    // set it. What remains is the drag's step, hence depth + 1 at the end.
    h.engine->undo();
    EXPECT_EQ(h.engine->findLayer(id)->shape->cornerRadius, 4);
    h.engine->undo();
    EXPECT_EQ(h.engine->shapeBounds(id)->x1, 14);

    // Updates for missing or raster layers are ignored.
    h.engine->updateShape("layer-1", {{"x1", 0}}, true);
    h.engine->updateShape("nope", {{"x1", 0}}, true);
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
}

TEST(ShapeLayers, HitTestPicksTheTopmostWithinEightPixels) {
    EngineHarness h(200, 200);
    const std::string low = *h.engine->createShapeLayer(rect(10, 10, 100, 100));
    const std::string high = *h.engine->createShapeLayer(rect(50, 50, 150, 150));
    // Both rectangles contain 60, 60, so the later one, which lies on top, wins. Only the first
    // contains 20, 20, and it is hit although its inside is not painted.
    EXPECT_EQ(h.engine->hitShape(60, 60), high);
    EXPECT_EQ(h.engine->hitShape(20, 20), low);
    // The left edge is at x 10. A point at x 2 is 8 pixels away and still hits; one at x 1 is 9
    // away and misses.
    EXPECT_EQ(h.engine->hitShape(2, 20), low);
    EXPECT_FALSE(h.engine->hitShape(1, 20).has_value());
}

TEST(TextLayers, CommitTrimsNamesAndRecordsCreationAndEditAsOneStep) {
    EngineHarness h;
    h.engine->setColorRgb({10, 20, 30});
    // The position is rounded to whole pixels, 5.4 to 5 and 30.6 to 31, and the text takes the
    // colour set on the engine just before.
    const std::string id = h.engine->createTextLayer(5.4, 30.6, true, false);
    const LayerRecord* layer = h.engine->findLayer(id);
    EXPECT_EQ(layer->name, "Text");
    EXPECT_EQ(layer->text->x, 5);
    EXPECT_EQ(layer->text->y, 31);
    EXPECT_EQ(layer->text->color, "rgb(10,20,30)");
    EXPECT_TRUE(layer->text->bold);
    EXPECT_EQ(h.engine->selectedTextLayerId(), id);

    // The blanks at both ends are trimmed, leaving 30 letters. The layer name keeps the first 24
    // and adds an ellipsis, while the content stays whole.
    h.engine->commitTextEdit(id, "  " + std::string(30, 'a') + "  ");
    layer = h.engine->findLayer(id);
    EXPECT_EQ(layer->text->content, std::string(30, 'a'));
    EXPECT_EQ(layer->name, std::string(24, 'a') + "\u2026");
    EXPECT_EQ(h.engine->activeLayerId(), "layer-1");
    EXPECT_FALSE(h.engine->selectedTextLayerId().has_value());
    // With creation and edit in one step, the undo below removes the layer instead of leaving an
    // empty text behind.
    EXPECT_EQ(h.engine->history().depth(), 1U);
    h.engine->undo();
    EXPECT_EQ(h.ids().size(), 1U);
}

TEST(TextLayers, BlankCommitAndCancel) {
    EngineHarness h;
    const std::string id = h.engine->createTextLayer(5, 30, false, false);
    // Escape right after creating: an empty selected layer, nothing recorded.
    h.engine->cancelTextEdit(id, "");
    EXPECT_EQ(h.engine->findLayer(id)->text->content, "");
    EXPECT_EQ(h.engine->selectedTextLayerId(), id);
    EXPECT_EQ(h.engine->history().depth(), 0U);
    // An empty text still has bounds one space wide and one line high.
    const auto bounds = h.engine->textBounds(id);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GE(bounds->x2 - bounds->x1, 1);
    EXPECT_GT(bounds->y2 - bounds->y1, 30);

    // Blanks trim to nothing, and the commit then uses the word Text as content. The layer stays,
    // and this becomes the first recorded step.
    h.engine->commitTextEdit(id, "   ");
    EXPECT_EQ(h.engine->findLayer(id)->text->content, "Text");
    EXPECT_EQ(h.engine->findLayer(id)->name, "Text");
    EXPECT_EQ(h.engine->history().depth(), 1U);
    EXPECT_FALSE(h.engine->textBounds("layer-1").has_value());
}

TEST(TextLayers, UpdatesRecordAtOnceOrAtCommit) {
    EngineHarness h;
    h.startSession();
    const std::string id = h.engine->createTextLayer(5, 30, false, false);
    h.engine->commitTextEdit(id, "hi");
    // Read after the commit, so the step for creating the text is already counted and only the
    // updates below can raise it.
    const std::size_t depth = h.engine->history().depth();
    h.engine->updateText(id, {{"italic", true}}, true);
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    EXPECT_EQ(h.events.back().first, "text:upsert");
    EXPECT_EQ(h.events.back().second["italic"], true);
    h.engine->updateText(id, {{"x", 9}}, false);
    h.engine->updateText(id, {{"x", 11}}, false);
    EXPECT_EQ(h.engine->history().depth(), depth + 1);
    // The two unrecorded moves become one step, and the last x, 11, is the one that holds.
    h.engine->commitVectorTransform();
    EXPECT_EQ(h.engine->history().depth(), depth + 2);
    EXPECT_EQ(h.engine->findLayer(id)->text->x, 11);
}

}  // namespace
}  // namespace quillmoth::engine
