/*
 * Checks the geometry of drawn shapes from their corner points to the inked pixels. The first
 * tests compare vertices, corner radii and hit areas with values worked out by hand. The later
 * ones draw onto a small transparent surface and look at the alpha of chosen pixels, so a wrong
 * rotation or fill shows up as ink in the wrong place. Paths made of anchors are followed the
 * whole way: from pixel positions to fractions of a box, back to a drawing, and through the
 * mirrored copies.
 */
#include "quillmoth/tools/shape_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::tools {
namespace {

using raster::Point;

// Takes the two drag points as they come, in either order; the other fields keep their defaults
// for the test to change.
ShapeGeometry shape(std::string_view type, double x1, double y1, double x2, double y2) {
    ShapeGeometry s;
    s.type = type;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
}

TEST(ShapeVertices, FollowTheCornerOrder) {
    // Dragged from top-left to bottom-right the apex is on the start's row (points up); dragged
    // upwards it points down.
    EXPECT_EQ(shapeVertices("triangle", 0, 0, 100, 50),
              (std::vector<Point>{{50, 0}, {100, 50}, {0, 50}}));
    EXPECT_EQ(shapeVertices("triangle", 0, 50, 100, 0),
              (std::vector<Point>{{50, 50}, {100, 0}, {0, 0}}));
    EXPECT_EQ(shapeVertices("diamond", 0, 0, 100, 50),
              (std::vector<Point>{{50, 0}, {100, 25}, {50, 50}, {0, 25}}));
    // A rectangle dragged backwards is put in order first, so its points still begin at the top
    // left and run clockwise on screen. Triangles keep the drag direction instead.
    EXPECT_EQ(shapeVertices("rect", 100, 50, 0, 0),
              (std::vector<Point>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
    EXPECT_TRUE(shapeVertices("ellipse", 0, 0, 10, 10).empty());
    EXPECT_TRUE(shapeVertices("nonsense", 0, 0, 10, 10).empty());
}

TEST(ShapeVertices, PentagonsAndStarsAreRegularInTheShorterSide) {
    const auto pentagon = shapeVertices("pentagon", 0, 0, 300, 100);
    ASSERT_EQ(pentagon.size(), 5U);
    // The box's centre is (150, 50) and the circle's radius half the shorter side, 50, so the wide
    // box does not stretch the pentagon.
    for (const Point p : pentagon) EXPECT_NEAR(std::hypot(p.x - 150, p.y - 50), 50, 1e-9);
    EXPECT_NEAR(pentagon[0].x, 150, 1e-9);  // first point straight up
    EXPECT_NEAR(pentagon[0].y, 0, 1e-9);

    const auto star = shapeVertices("star", 0, 0, 100, 100);
    ASSERT_EQ(star.size(), 10U);
    EXPECT_NEAR(std::hypot(star[0].x - 50, star[0].y - 50), 50, 1e-9);
    // Outer and inner points alternate, beginning with an outer one. The inner radius is (3 − √5)
    // / 2 ≈ 0.382 of the outer, here about 19.1, the ratio of a star with straight edges.
    EXPECT_NEAR(std::hypot(star[1].x - 50, star[1].y - 50), 50 * (3 - std::sqrt(5.0)) / 2, 1e-9);
}

TEST(CornerRadius, ClampsAndHonoursTheOlderRoundedForm) {
    ShapeGeometry rect = shape("rect", 0, 0, 200, 100);
    rect.cornerRadius = 80;
    // The limit is half the shorter side, min(200, 100) / 2 = 50. The flag `rounded` counts only
    // when no radius is set.
    EXPECT_DOUBLE_EQ(effectiveCornerRadius(rect, 200, 100), 50);
    rect.cornerRadius.reset();
    rect.rounded = true;
    EXPECT_DOUBLE_EQ(effectiveCornerRadius(rect, 200, 100), 18);
    rect.cornerRadius = NAN;  // a number that is not finite wins over `rounded` and gives 0
    EXPECT_DOUBLE_EQ(effectiveCornerRadius(rect, 200, 100), 0);
    // A box with no width leaves a limit of 0, so no radius survives.
    EXPECT_DOUBLE_EQ(clampCornerRadius(10, 0, 100), 0);
    EXPECT_DOUBLE_EQ(clampCornerRadius(-3, 100, 100), 0);

    EXPECT_DOUBLE_EQ(maxCornerRadius("rect", 0, 0, 200, 100), 50);
    EXPECT_DOUBLE_EQ(maxCornerRadius("ellipse", 0, 0, 200, 100), 50);
    // A diamond's edges are √(100² + 50²) long.
    EXPECT_NEAR(maxCornerRadius("diamond", 0, 0, 200, 100), 50, 1e-9);
    // Half the shorter side, 20, is the smaller limit here; 0.45 of the edge, about 102 long,
    // would allow 45.9.
    EXPECT_NEAR(maxCornerRadius("diamond", 0, 0, 40, 200), 20, 1e-9);
    // The limit is 0.45 × the shortest edge, 0.45 × 10 = 4.5. The repeated point makes an edge of
    // length 0, which must be skipped or it would bring the limit down to 0.
    EXPECT_NEAR(polygonCornerLimit(std::vector<Point>{{0, 0}, {10, 0}, {10, 0}, {0, 10}}), 4.5,
                1e-9);
}

TEST(RoundedPolygon, CutsCornersOnlyWhenTheRadiusIsLargeEnough) {
    const std::vector<Point> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Two points enclose no area, so the path stays empty.
    EXPECT_TRUE(roundedPolygon(std::vector<Point>{{0, 0}, {1, 1}}, 5).empty());
    const raster::Path sharp = roundedPolygon(square, 0.2);
    EXPECT_EQ(sharp.bounds(), (raster::Rect{0, 0, 100, 100}));
    const raster::Path round = roundedPolygon(square, 20);
    // The outline starts on the edge that leads into the corner (0, 0), coming up from (0, 100),
    // and not at the corner itself.
    EXPECT_EQ(round.points().front(), (Point{0, 20}));  // the first corner is cut back 20
}

TEST(HitShape, WidensTheBoxByEightOrTheLineWidth) {
    ShapeGeometry line = shape("line", 100, 100, 200, 100);
    line.lineWidth = 4;
    // The margin is max(8, line width) and includes its border: 108 hits, 108.5 misses. At width
    // 20 it reaches to 120, so 119 hits.
    EXPECT_TRUE(hitShape({150, 108}, line));
    EXPECT_FALSE(hitShape({150, 108.5}, line));
    EXPECT_TRUE(hitShape({92, 100}, line));
    line.lineWidth = 20;
    EXPECT_TRUE(hitShape({150, 119}, line));
    // Turned a quarter about its centre (150, 100), the line stands upright.
    line.lineWidth = 4;
    line.rotation = 90;
    // The point is turned back before the test: 55 above the centre becomes 55 along the line,
    // within 50 + 8. The next point becomes 40 away from the line and misses.
    EXPECT_TRUE(hitShape({150, 45}, line));
    EXPECT_FALSE(hitShape({190, 100}, line));
    // The empty inside of an outline still hits.
    EXPECT_TRUE(hitShape({150, 150}, shape("rect", 100, 100, 200, 200)));
}

// The canvas draws through a view into the surface, so the surface holds the pixels after the
// canvas is gone. Pixels that no shape touches keep alpha 0.
raster::Surface draw(const ShapeGeometry& s) {
    raster::Surface surface(40, 40);
    raster::Canvas canvas(surface.view());
    drawShape(canvas, s, {255, 0, 0});
    return surface;
}

TEST(DrawShape, OutlinesFillsAndRotates) {
    ShapeGeometry rect = shape("rect", 10, 10, 30, 30);
    rect.lineWidth = 2;
    // The outline is centred on the edge: width 2 at x = 10 covers 9 to 11, while the middle stays
    // empty.
    EXPECT_GT(draw(rect).pixel(10, 20).a, 0);
    EXPECT_EQ(draw(rect).pixel(20, 20).a, 0);
    rect.filled = true;
    EXPECT_EQ(draw(rect).pixel(20, 20), (raster::Rgba8{255, 0, 0, 255}));

    // Fill has no effect on a path or a line.
    ShapeGeometry line = shape("line", 5, 20, 35, 20);
    line.filled = true;
    line.lineWidth = 2;
    EXPECT_GT(draw(line).pixel(8, 20).a, 0);
    line.rotation = 90;  // about (20, 20): now upright
    EXPECT_EQ(draw(line).pixel(8, 20).a, 0);
    EXPECT_GT(draw(line).pixel(20, 8).a, 0);

    // An unknown type and a path without anchors both draw nothing and raise no error.
    const raster::Surface none = draw(shape("blob", 0, 0, 40, 40));
    const raster::Surface emptyPath = draw(shape("path", 0, 0, 40, 40));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(none.pixel(x, y).a, 0);
            ASSERT_EQ(emptyPath.pixel(x, y).a, 0);
        }
    }
}

TEST(DrawShape, LeavesOutPathsWithMoreAnchorsThanAHandDrawnPathHas) {
    // A zigzag across the whole box, as many times as asked.
    const auto zigzag = [](std::size_t count) {
        // x jumps between 0 and 1 while y grows from 0 to just below 1, so each segment crosses
        // the full width and a drawn path is sure to leave ink.
        std::vector<FractionAnchor> anchors(count);
        for (std::size_t i = 0; i < count; ++i) {
            anchors[i].x = double(i % 2);
            anchors[i].y = double(i) / double(count);
        }
        return anchors;
    };
    const auto inked = [](const raster::Surface& surface) {
        int count = 0;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) count += surface.pixel(x, y).a > 0 ? 1 : 0;
        }
        return count;
    };
    // The limit itself is still drawn; one anchor more leaves out the whole path instead of
    // shortening it.
    for (const std::size_t count : {kMaxPathAnchors, kMaxPathAnchors + 1}) {
        const auto anchors = zigzag(count);
        ShapeGeometry path = shape("path", 0, 0, 40, 40);
        path.anchors = anchors;
        EXPECT_EQ(inked(draw(path)) > 0, count <= kMaxPathAnchors) << count;
    }
}

TEST(AnchorPaths, BuildFromPixelsAndMirror) {
    // Anchors on one horizontal line still get a box one pixel high.
    const std::vector<PixelAnchor> flat{{10, 20, 0, 0, 0, 0}, {30, 20, 0, 0, 0, 0}};
    const auto path = shapeFromAnchors(flat);
    ASSERT_TRUE(path.has_value());
    EXPECT_DOUBLE_EQ(path->y2 - path->y1, 1);
    // Anchors are stored as fractions of the box. x = 30 in a box from 10 to 30 gives 1, and y
    // stays 0 because the box grows downwards from 20.
    EXPECT_EQ(path->anchors[1], (FractionAnchor{1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(shapeFromAnchors(std::vector<PixelAnchor>{{1, 2, 0, 0, 0, 0}}).has_value());

    // Handles count toward the box.
    const std::vector<PixelAnchor> curved{{10, 10, -5, 0, 5, 0}, {30, 30, 0, 0, 0, 0}};
    // Handles are offsets from their anchor: 10 − 5 = 5 lies further left than either anchor.
    EXPECT_DOUBLE_EQ(shapeFromAnchors(curved)->x1, 5);

    ShapeGeometry s = shape("path", path->x1, path->y1, path->x2, path->y2);
    s.anchors = path->anchors;
    s.lineWidth = 3;
    raster::Surface surface(40, 40);
    raster::Canvas canvas(surface.view());
    drawShape(canvas, s, {0, 0, 255});
    EXPECT_GT(surface.pixel(20, 20).a, 0);

    const auto mirroredX = mirrorAnchors(curved, "x", 50, 50);
    ASSERT_EQ(mirroredX.size(), 1U);
    // The x coordinate is reflected about 50, 2 × 50 − 10 = 90, and the handles' x offsets change
    // sign. The result holds only the copies, not the original path, so \"x\" gives one and
    // \"circle\" three.
    EXPECT_EQ(mirroredX[0][0], (PixelAnchor{90, 10, 5, 0, -5, 0}));
    const auto circle = mirrorAnchors(curved, "circle", 50, 50);
    ASSERT_EQ(circle.size(), 3U);
    EXPECT_EQ(circle[1][0], (PixelAnchor{90, 90, 5, 0, -5, 0}));  // half a turn
    EXPECT_TRUE(mirrorAnchors(curved, "off", 50, 50).empty());
}

}  // namespace
}  // namespace quillmoth::tools
