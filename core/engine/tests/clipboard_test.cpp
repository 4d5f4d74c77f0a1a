// Copy, paste and duplicate of marquees, text and shapes; the engine's snap targets.
#include <gtest/gtest.h>

#include <vector>

#include "engine_harness.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {
namespace {

using testing::EngineHarness;
using testing::paintedLayer;

constexpr raster::Rgba8 kRed{255, 0, 0, 255};

// Leaves out the rotation, so the cases compare corners only.
std::vector<double> box(const FloatingMarquee& m) {
    return {m.x1, m.y1, m.x2, m.y2};
}

TEST(Paste, AMarqueeLandsCentredOnThePointAndInsideTheDocument) {
    struct Case {
        double x, y;
        std::vector<double> box;
    };
    // The lifted marquee is 10 by 10, so a paste at (40, 30) reaches 5 each way. At (62, 2) it
    // would span 57 to 67 and -3 to 7, and is shifted whole to 54 to 64 and 0 to 10, not cropped.
    // The last case shows that fractions are kept.
    const std::vector<Case> cases{
        {40, 30, {35, 25, 45, 35}},
        {62, 2, {54, 0, 64, 10}},     // the right and top edges hold it
        {-30, 100, {0, 38, 10, 48}},  // the left and bottom edges hold it
        {40.5, 30.25, {35.5, 25.25, 45.5, 35.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EngineHarness h(64, 48);
        const std::string id = paintedLayer(h);
        ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
        // Scaled to twice its size: the copy keeps the size it was lifted at.
        updateMarquee(*h.engine, {10, 10, 30, 30, 0});
        h.engine->copySelection();
        const std::size_t depth = h.engine->history().depth();
        h.engine->pasteSelection(c.x, c.y);
        // The first marquee was committed (one step); the pasted one floats, unrecorded.
        EXPECT_EQ(h.engine->history().depth(), depth + 1);
        ASSERT_TRUE(h.engine->marquee().has_value());
        EXPECT_EQ(box(*h.engine->marquee()), c.box);
        // The paste floats over the layer that was active, not over a new one.
        EXPECT_EQ(h.engine->marquee()->layerId, id);
    }
}

TEST(Paste, APastedMarqueeFloatsOverTheUnchangedLayerUntilCommitted) {
    EngineHarness h(64, 48);
    const std::string id = paintedLayer(h);
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    h.engine->copySelection();
    // Commits the original first, so the depth read next does not include it and the paste can be
    // checked alone.
    commitMarquee(*h.engine);
    const std::size_t depth = h.engine->history().depth();
    h.engine->pasteSelection(45, 35);
    // The copy spans 40 to 50 by 30 to 40, so this is its centre.
    EXPECT_EQ(h.pixel(id, 45, 35), kRed);
    EXPECT_EQ(h.pixel(id, 15, 15), kRed);  // the original stays
    EXPECT_EQ(h.engine->history().depth(), depth);
    // The depth check at the end shows that this undo used up only the floating paste and no
    // recorded step.
    h.engine->undo();  // forgets the floating paste, pixels as they are
    EXPECT_FALSE(h.engine->marquee().has_value());
    // With no marquee left there is nothing to commit, so the depth must not grow.
    commitMarquee(*h.engine);
    EXPECT_EQ(h.engine->history().depth(), depth);
}

TEST(Paste, AMarqueeNeedsADrawableActiveLayer) {
    EngineHarness h(64, 48);
    paintedLayer(h);
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    h.engine->copySelection();
    commitMarquee(*h.engine);
    ShapeRecord shape;
    shape.x2 = 10;
    shape.y2 = 10;
    // Creating the shape also makes it the active layer, which leaves the paste without a layer it
    // can draw on.
    ASSERT_TRUE(h.engine->createShapeLayer(shape).has_value());
    const std::size_t layers = h.engine->layers().size();
    h.engine->pasteSelection(30, 30);
    EXPECT_FALSE(h.engine->marquee().has_value());
    // The refused paste must not add a layer of its own to land on.
    EXPECT_EQ(h.engine->layers().size(), layers);
}

TEST(Paste, TextAndShapesBecomeNewSelectedLayersInOneStep) {
    EngineHarness h(200, 160);
    paintedLayer(h);
    ShapeRecord shape;
    shape.type = "star";
    shape.x1 = 40;
    shape.y1 = 20;
    shape.x2 = 80;
    shape.y2 = 60;
    const std::string star = *h.engine->createShapeLayer(shape);
    // Name and opacity are changed from what creation gives, so the checks below prove that the
    // paste carries them over.
    h.engine->setLayerOpacity(star, 40);
    h.engine->renameLayer(star, "My star");
    h.engine->selectShape(star);
    h.engine->copySelection();

    const std::size_t depth = h.engine->history().depth();
    h.engine->pasteSelection(150, 100);
    const LayerRecord* pasted = h.engine->activeLayer();
    ASSERT_TRUE(pasted != nullptr && pasted->isShape && pasted->id != star);
    EXPECT_EQ(pasted->name, "My star");
    EXPECT_EQ(pasted->opacity, 40);
    // The star's centre is (60, 40). Pasting at (150, 100) moves it by 90 and 60, which turns 40
    // to 80 into 130 to 170 and 20 to 60 into 80 to 120.
    EXPECT_EQ((std::vector<double>{pasted->shape->x1, pasted->shape->y1, pasted->shape->x2,
                                   pasted->shape->y2}),
              (std::vector<double>{130, 80, 170, 120}));
    EXPECT_EQ(h.engine->selectedShapeLayerId(), pasted->id);
    EXPECT_EQ(h.engine->history().depth(), depth + 1);

    // Duplicate: the copy's centre 16 pixels right of and below the selected shape's.
    h.engine->duplicateSelection();
    const LayerRecord* twin = h.engine->activeLayer();
    // The selected shape is now the pasted one, centred on (150, 100), so its copy is centred on
    // (166, 116).
    EXPECT_EQ((twin->shape->x1 + twin->shape->x2) / 2, 166);
    EXPECT_EQ((twin->shape->y1 + twin->shape->y2) / 2, 116);
    // One step for the paste and one for the duplicate.
    EXPECT_EQ(h.engine->history().depth(), depth + 2);

    const std::string text = h.engine->createTextLayer(20, 140, true, false);
    // The text gets its content directly, without the editor's commit, and is then selected
    // explicitly for the duplicate.
    h.engine->updateText(text, {{"content", "Note"}}, true);
    h.engine->selectText(text);
    h.engine->duplicateSelection();
    const LayerRecord* copy = h.engine->activeLayer();
    ASSERT_TRUE(copy->isText && copy->id != text);
    // Text moves by the same 16 pixels, applied to its position: (20, 140) becomes (36, 156).
    EXPECT_EQ(copy->text->x, 36);
    EXPECT_EQ(copy->text->y, 156);
    EXPECT_EQ(copy->text->content, "Note");
    EXPECT_TRUE(copy->text->bold);
    EXPECT_EQ(h.engine->selectedTextLayerId(), copy->id);
    // Copied out because the undo removes the layer, after which the pointer may no longer be
    // read.
    const std::string copyId = copy->id;
    h.engine->undo();
    EXPECT_EQ(h.engine->findLayer(copyId), nullptr);
    // One undo takes away the duplicate alone and leaves the text it was made from.
    EXPECT_NE(h.engine->findLayer(text), nullptr);
}

// Tries both states: an empty clipboard stays empty, and a filled one keeps its marquee clip when
// copy is called again after the commit.
TEST(Copy, NothingSelectedLeavesTheClipboardAsItWas) {
    EngineHarness h(64, 48);
    paintedLayer(h);
    h.engine->copySelection();
    EXPECT_FALSE(h.engine->clipboard().has_value());
    ASSERT_TRUE(createMarquee(*h.engine, {10, 10, 20, 20, 0}, std::nullopt));
    h.engine->copySelection();
    commitMarquee(*h.engine);
    h.engine->copySelection();
    ASSERT_TRUE(h.engine->clipboard().has_value());
    EXPECT_TRUE(std::holds_alternative<MarqueeClip>(*h.engine->clipboard()));
}

TEST(SnapMove, ShapesSnapOntoEachOtherUnlessShiftIsHeld) {
    EngineHarness h(400, 300);
    ShapeRecord other;
    other.x1 = 50;
    other.y1 = 20;
    other.x2 = 100;
    other.y2 = 60;
    other.lineWidth = 4;  // drawn edge at x = 102
    const std::string fixed = *h.engine->createShapeLayer(other);
    // Starts from the other shape's record; all four corners and the line width are then replaced.
    // The two lie far apart vertically, so only a vertical guide is expected.
    ShapeRecord moving = other;
    moving.x1 = 110;
    moving.x2 = 140;
    moving.y1 = 220;
    moving.y2 = 250;
    moving.lineWidth = 6;  // its own edge reaches 3 pixels out
    const std::string moved = *h.engine->createShapeLayer(moving);

    const tools::TransformBox start{110, 220, 140, 250, 0};
    const tools::SnapResult snapped = h.engine->snapMove(start, moved, false);
    // The drawn left edge starts at 110 - 3 = 107, and the other shape's right edge is at 100 + 2
    // = 102. The box moves 5 to the left, so it starts at 105 and its edge meets 102.
    EXPECT_DOUBLE_EQ(snapped.box.x1, 105);
    ASSERT_EQ(snapped.guides.size(), 1U);
    // The guide lies on the drawn edge at 102, not on the box at 105.
    EXPECT_EQ(snapped.guides[0], (tools::SnapGuide{tools::GuideOrientation::vertical, 102,
                                                   tools::GuideSource::element}));
    // The same start with shift held must come back unmoved and without guides.
    const tools::SnapResult free = h.engine->snapMove(start, moved, true);
    EXPECT_EQ(free.box, start);
    EXPECT_TRUE(free.guides.empty());
    (void)fixed;
}

}  // namespace
}  // namespace quillmoth::engine
