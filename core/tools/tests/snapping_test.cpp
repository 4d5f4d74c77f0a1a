#include "quillmoth/tools/snapping.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoth::tools {
namespace {

constexpr double kCanvasW = 1000;
constexpr double kCanvasH = 800;

// A 60 × 60 box whose left edge is at `left`, far from every horizontal canvas line.
TransformBox boxAt(double left) {
    return {left, 200, left + 60, 260, 0};
}

TEST(RotatedBounds, TurnsTheCornersAboutTheCentre) {
    const BoxBounds plain = rotatedBounds({100, 50, 0, 0, 0});
    EXPECT_EQ(plain, (BoxBounds{0, 100, 0, 50, 50, 25}));
    const BoxBounds turned = rotatedBounds({0, 0, 100, 100, 45});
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
    EXPECT_DOUBLE_EQ(moved.box.x1, 505);
}

}  // namespace
}  // namespace quillmoth::tools
