// The pencil: marks in the pencil's own colour, thinned by the paper grain, multiplied onto the
// layer once per stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_harness.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_settings.hpp"

namespace quillmoth::engine {
namespace {

using brush::StrokePoint;
using testing::EngineHarness;

StrokePoint pt(double x, double y, double pressure = 1) {
    StrokePoint p;
    p.x = x;
    p.y = y;
    p.pressure = pressure;
    return p;
}

// Points every 3 pixels from one place to another, as a pointer sends them.
std::vector<StrokePoint> line(double x0, double y0, double x1, double y1, double pressure = 1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(length / 3));
    std::vector<StrokePoint> points;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        points.push_back(pt(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, pressure));
    }
    return points;
}

// Draws one pencil stroke of size 12 on the white paper of the background.
void pencilStroke(EngineHarness& h, raster::Rgb8 colour, const std::vector<StrokePoint>& points,
                  std::string_view pointerType = "mouse") {
    h.engine->setActiveLayer("layer-1");
    h.engine->setTool("pencil");
    h.engine->setColorRgb({colour.r, colour.g, colour.b});
    h.engine->setBrushSize(12);
    h.engine->setHardness(100);
    h.engine->beginStroke(points.front(), pointerType);
    h.engine->addStrokePoints(std::span(points).subspan(1));
    h.scheduler.runFrame();
    h.engine->endStroke();
    h.scheduler.drain();
}

const raster::Surface& paper(const EngineHarness& h) {
    return *h.engine->findLayer("layer-1")->canvas;
}

// The pixels of a rectangle that are no longer white paper.
std::vector<raster::Rgba8> marked(const EngineHarness& h, int x0, int y0, int x1, int y1) {
    std::vector<raster::Rgba8> out;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const raster::Rgba8 p = paper(h).pixel(x, y);
            if (p != raster::Rgba8{255, 255, 255, 255}) out.push_back(p);
        }
    }
    return out;
}

std::uint64_t fnv(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ULL;
    return hash;
}

constexpr raster::Rgb8 kGreen{0, 0xAA, 0};

TEST(Pencil, OverlappingPiecesKeepTheColour) {
    // A stroke that doubles back over itself: every spot lies under many pieces.
    for (const raster::Rgb8 colour : {kGreen, raster::Rgb8{0, 0, 0}, raster::Rgb8{230, 200, 40}}) {
        std::vector<StrokePoint> points = line(8, 16, 56, 16);
        const std::vector<StrokePoint> back = line(56, 16, 8, 16);
        points.insert(points.end(), back.begin(), back.end());
        raster::Surface ink(64, 32);
        raster::Canvas canvas(ink.view());
        brush::BrushRenderer renderer;
        renderer.renderPencilMarks(&canvas, points, brush::pencilStrokeSettings(colour, 12, 100));
        const raster::Rgba8 centre = ink.pixel(32, 16);
        EXPECT_EQ(centre.a, 255);
        EXPECT_NEAR(centre.r, colour.r, 1);
        EXPECT_NEAR(centre.g, colour.g, 1);
        EXPECT_NEAR(centre.b, colour.b, 1);
    }
}

TEST(Pencil, DrawsItsColourThinnedOnlyByThePaperGrain) {
    EngineHarness h(96, 48);
    pencilStroke(h, kGreen, line(10, 24, 86, 24));
    // Where the grain keeps the ink, its alpha is cut by the ink's lightness; multiplied onto
    // white, #00AA00 at that alpha is (0, 170, 0) with the rest of the white showing through.
    const double l = (255 - 0.587 * 170) / 255;
    const double a = std::floor(255 * (0.88 + 0.12 * l)) / 255;
    const int white = static_cast<int>(std::lround(255 * (1 - a)));
    const int green = static_cast<int>(std::lround(170 * a + 255 * (1 - a)));
    const std::vector<raster::Rgba8> core = marked(h, 20, 21, 76, 28);
    EXPECT_GT(core.size(), 56U * 7 / 2);
    for (const raster::Rgba8 p : core) {
        EXPECT_NEAR(p.r, white, 1);
        EXPECT_NEAR(p.g, green, 1);
        EXPECT_NEAR(p.b, white, 1);
    }
}

TEST(Pencil, LightPressureDrawsALighterGreen) {
    EngineHarness h(96, 48);
    pencilStroke(h, kGreen, line(10, 24, 86, 24, 0.2), "pen");
    const std::vector<raster::Rgba8> all = marked(h, 0, 0, 96, 48);
    ASSERT_FALSE(all.empty());
    for (const raster::Rgba8 p : all) {
        EXPECT_GE(p.r, 150);
        EXPECT_EQ(p.r, p.b);
        EXPECT_GT(p.g, p.r);
    }
}

TEST(Pencil, CrossingStrokesDarkenWhereTheyCross) {
    EngineHarness h(96, 96);
    pencilStroke(h, kGreen, line(10, 48, 86, 48));
    int darkestAlone = 255;
    for (const raster::Rgba8 p : marked(h, 0, 0, 96, 96))
        darkestAlone = std::min<int>(darkestAlone, p.g);
    EXPECT_GE(darkestAlone, 169);

    pencilStroke(h, kGreen, line(48, 10, 48, 86));
    int darkestCrossing = 255;
    for (const raster::Rgba8 p : marked(h, 44, 44, 53, 53)) {
        darkestCrossing = std::min<int>(darkestCrossing, p.g);
    }
    // Green multiplied by green: 170 × 170 / 255 ≈ 113, lightened a little by the grain.
    EXPECT_LT(darkestCrossing, 130);
}

// The pinned pixels: black must draw as it always has (darken and multiply agree on black
// pieces), the other colours as the pencil draws them now.
TEST(Pencil, StrokesKeepTheirBytes) {
    struct Case {
        const char* name;
        raster::Rgb8 colour;
        double hardness;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, 100, 5697174857413952658ULL},
        {"green", kGreen, 100, 3183589887174287606ULL},
        {"soft yellow", {240, 200, 0}, 40, 1712078674626646792ULL},
    };
    for (const Case& c : cases) {
        EngineHarness h(96, 64);
        h.engine->setHardness(c.hardness);
        std::vector<StrokePoint> points = line(10, 10, 80, 50, 0.8);
        points.push_back(pt(20, 55, 0.3));
        h.engine->setActiveLayer("layer-1");
        h.engine->setTool("pencil");
        h.engine->setColorRgb({c.colour.r, c.colour.g, c.colour.b});
        h.engine->setBrushSize(14);
        h.engine->beginStroke(points.front(), "pen");
        h.engine->addStrokePoints(std::span(points).subspan(1));
        h.engine->endStroke();
        h.scheduler.drain();
        EXPECT_EQ(fnv(paper(h).bytes()), c.hash) << c.name;
    }
}

}  // namespace
}  // namespace quillmoth::engine
