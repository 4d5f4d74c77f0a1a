/*
 * Checks how a dragged box is pulled onto nearby lines. Bounds are taken from turned boxes, the
 * elements that stay become targets, and the moving box's left, middle and right (or top, middle
 * and bottom) are compared with those targets and with the canvas lines. A snap gives back the
 * shifted box and a guide for the line it met. Most boxes are placed so that only one line is
 * within reach, which lets a test expect an exact position and at most one guide.
 */
#include "quillmoth/tools/snapping.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quillmoth::tools {
namespace {

// The two sides differ, so mixing up the axes would give a wrong centre line: 500 across, 400
// down.
constexpr double kCanvasW = 1000;
constexpr double kCanvasH = 800;

// A 60 × 60 box whose left edge is at `left`, far from every horizontal canvas line.
TransformBox boxAt(double left) {
    return {left, 200, left + 60, 260, 0};
}

TEST(RotatedBounds, TurnsTheCornersAboutTheCentre) {
    // Corners given in reverse are put in order. The fields run minX, maxX, minY, maxY, centerX,
    // centerY.
    const BoxBounds plain = rotatedBounds({100, 50, 0, 0, 0});
    EXPECT_EQ(plain, (BoxBounds{0, 100, 0, 50, 50, 25}));
    const BoxBounds turned = rotatedBounds({0, 0, 100, 100, 45});
    // Half the diagonal of a 100 × 100 box is 50 × √2 ≈ 70.71, which is how far a corner reaches
    // at 45°.
    EXPECT_NEAR(turned.minX, 50 - 70.7107, 1e-3);
    EXPECT_NEAR(turned.maxY, 50 + 70.7107, 1e-3);
    EXPECT_NEAR(turned.centerX, 50, 1e-9);
}

TEST(SnapMovedBox, SnapsWithinTenPixelsOfTheCanvasCentreLine) {
    struct Case {
        double left;
        double expectedLeft;
        bool guide;
    };
    // The canvas centre line is at x = 500.
    for (const Case c : std::vector<Case>{{507, 500, true},
                                          {493, 500, true},
                                          {510, 500, true},
                                          {511, 511, false},
                                          {433, 440, true}}) {
        SCOPED_TRACE(c.left);
        const SnapResult r = snapMovedBox(boxAt(c.left), 0, kCanvasW, kCanvasH, {});
        EXPECT_DOUBLE_EQ(r.box.x1, c.expectedLeft);
        EXPECT_DOUBLE_EQ(r.box.y1, 200);
        // The size is checked with ASSERT because the next lines read the first guide, which must
        // exist.
        ASSERT_EQ(r.guides.size(), c.guide ? 1U : 0U);
        if (c.guide) {
            EXPECT_EQ(r.guides[0],
                      (SnapGuide{GuideOrientation::vertical, 500, GuideSource::canvas}));
        }
    }
}

TEST(SnapMovedBox, ElementEdgesSnapAndTheCanvasWinsTies) {
    const std::vector<BoxBounds> targets{{300, 340, 600, 640, 320, 620}};
    // The box's top edge is 4 from the target's bottom (640) and no canvas line is near.
    const SnapResult r = snapMovedBox({100, 644, 150, 690, 0}, 0, kCanvasW, kCanvasH, targets);
    EXPECT_DOUBLE_EQ(r.box.y1, 640);
    ASSERT_EQ(r.guides.size(), 1U);
    EXPECT_EQ(r.guides[0], (SnapGuide{GuideOrientation::horizontal, 640, GuideSource::element}));

    // A target line on the canvas centre: the canvas candidate comes first.
    const std::vector<BoxBounds> onCentre{{500, 520, 0, 10, 510, 5}};
    // The box's left edge, 504, is 4 away from 500 both as the canvas centre and as the target's
    // left edge. Only one guide comes back for the axis, so the order of the candidates decides
    // its source.
    const SnapResult tie = snapMovedBox(boxAt(504), 0, kCanvasW, kCanvasH, onCentre);
    ASSERT_EQ(tie.guides.size(), 1U);
    EXPECT_EQ(tie.guides[0].source, GuideSource::canvas);
}

TEST(SnapMovedBox, StrokeOutsetWidensTheMovingBox) {
    // With half a 10-pixel line the drawn edge already touches the centre line: nothing moves.
    const SnapResult aligned = snapMovedBox(boxAt(505), 5, kCanvasW, kCanvasH, {});
    EXPECT_EQ(aligned.box, boxAt(505));
    EXPECT_TRUE(aligned.guides.empty());
    const SnapResult moved = snapMovedBox(boxAt(508), 5, kCanvasW, kCanvasH, {});
    // The drawn edge at 508 − 5 = 503 moves by −3. The returned box has no outset in it, hence 505
    // and not 500.
    EXPECT_DOUBLE_EQ(moved.box.x1, 505);
}

TEST(SnapBoxMove, ShiftLeavesTheMovedBoxWhereThePointerPutIt) {
    struct Case {
        bool shift;
        double expectedLeft;
        std::size_t guides;
    };
    for (const Case c : std::vector<Case>{{false, 500, 1}, {true, 507, 0}}) {
        SCOPED_TRACE(c.shift);
        // Without shift the box is 7 from the centre line and snaps. With it the guides must be
        // empty too, or a line would show for a snap that did not happen.
        const SnapResult r = snapBoxMove(boxAt(507), 0, kCanvasW, kCanvasH, {}, c.shift);
        EXPECT_DOUBLE_EQ(r.box.x1, c.expectedLeft);
        EXPECT_EQ(r.guides.size(), c.guides);
    }
}

TEST(CollectSnapTargets, TakesEveryOtherElementAndTheMarqueeOnlyWhenItStays) {
    // One element for each rule: a line thinner than the minimum, a box with its corners swapped,
    // a text that is not widened at all, and a turned marquee.
    const std::vector<SnapElement> elements{
        {SnapElementKind::shape, "thin", {10, 10, 50, 30, 0}, 0.5},
        {SnapElementKind::shape, "thick", {200, 100, 100, 200, 0}, 10},  // drawn right to left
        {SnapElementKind::text, "words", {300, 280, 360, 320, 0}, 0},
        {SnapElementKind::marquee, "", {0, 0, 100, 100, 90}, 0},
    };
    const BoxBounds thin{9, 51, 9, 31, 30, 20};  // a hairline still widens by 1
    // Half the 10-pixel line is added on each side after the corners are put in order: 100 − 5 =
    // 95 and 200 + 5 = 205.
    const BoxBounds thick{95, 205, 95, 205, 150, 150};
    const BoxBounds words{300, 360, 280, 320, 330, 300};
    const BoxBounds marquee{0, 100, 0, 100, 50, 50};

    struct Case {
        // The moving element's id; none means that the marquee is being moved.
        std::optional<std::string_view> moving;
        std::vector<BoxBounds> expected;
    };
    for (const Case& c : std::vector<Case>{
             {std::string_view("thick"), {thin, words, marquee}},
             {std::string_view("words"), {thin, thick, marquee}},
             {std::nullopt, {thin, thick, words}},  // the marquee itself moves
         }) {
        SCOPED_TRACE(c.moving.value_or("marquee"));
        const std::vector<BoxBounds> targets = collectSnapTargets(elements, c.moving);
        ASSERT_EQ(targets.size(), c.expected.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // A quarter turn computed with sine and cosine is not exact, so the marquee's bounds
            // may differ in the last digits. The order of the targets must match that of the
            // elements.
            EXPECT_NEAR(targets[i].minX, c.expected[i].minX, 1e-9);
            EXPECT_NEAR(targets[i].maxX, c.expected[i].maxX, 1e-9);
            EXPECT_NEAR(targets[i].minY, c.expected[i].minY, 1e-9);
            EXPECT_NEAR(targets[i].maxY, c.expected[i].maxY, 1e-9);
            EXPECT_NEAR(targets[i].centerX, c.expected[i].centerX, 1e-9);
        }
    }
}

TEST(CollectSnapTargets, AMovedShapeSnapsOntoAnotherShapesDrawnEdge) {
    // The other shape's 10-pixel line reaches 5 pixels beyond its box: x = 205.
    const std::vector<SnapElement> elements{
        {SnapElementKind::shape, "other", {100, 100, 200, 200, 0}, 10},
    };
    const auto targets = collectSnapTargets(elements, std::string_view("moving"));
    const SnapResult r =
        snapBoxMove({209, 500, 259, 550, 0}, 0, kCanvasW, kCanvasH, targets, false);
    // The left edge at 209 is 4 from the drawn edge at 205. Measured from the bare box at 200 the
    // box would have stopped 5 pixels further left, inside the drawn line.
    EXPECT_DOUBLE_EQ(r.box.x1, 205);
    ASSERT_EQ(r.guides.size(), 1U);
    EXPECT_EQ(r.guides[0], (SnapGuide{GuideOrientation::vertical, 205, GuideSource::element}));
}

}  // namespace
}  // namespace quillmoth::tools
