/*
 * Checks the path of a stroke from pointer input to pixels, history, texture uploads and session
 * events. Pointer events become points with a pressure, the stabilizer may hold the tip back, and
 * the engine queues the points until a frame or the end of the stroke draws them. StrokeHarness
 * runs that order by hand through a manual scheduler, and CountingCompositor records what reaches
 * the textures and the display. Several tests draw the same stroke in two ways and demand equal
 * bytes, since incremental drawing must not differ from a full redraw. Mirroring and the choice of
 * tools and buttons are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/strokes/pointer_input.hpp"
#include "quillmoth/engine/strokes/stroke_render.hpp"
#include "quillmoth/engine/strokes/stroke_stabilizer.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {
namespace {

using brush::StrokePoint;

StrokePoint pt(double x, double y, double pressure = 1, double time = 0) {
    StrokePoint p;
    p.x = x;
    p.y = y;
    p.pressure = pressure;
    p.time = time;
    return p;
}

// Forwards to the CPU compositor and counts the uploads, so tests see what a stroke sends to
// the GPU.
class CountingCompositor final : public brush::LayerCompositor {
  public:
    brush::LayerTexture createLayer(int w, int h) override { return cpu.createLayer(w, h); }
    void deleteLayer(const brush::LayerTexture& t) override { cpu.deleteLayer(t); }
    void uploadFull(const brush::LayerTexture& t, std::span<const std::uint8_t> s) override {
        ++fullUploads;
        cpu.uploadFull(t, s);
    }
    // Forwarded without being counted. The upload counts used by the tests cover whole surfaces
    // and rectangles cut from a surface.
    void uploadRectPixels(const brush::LayerTexture& t, std::span<const std::uint8_t> p, int x,
                          int y, int w, int h) override {
        cpu.uploadRectPixels(t, p, x, y, w, h);
    }
    void uploadSurfaceRect(const brush::LayerTexture& t, std::span<const std::uint8_t> s, int x,
                           int y, int w, int h) override {
        rectUploads.push_back({x, y, w, h});
        cpu.uploadSurfaceRect(t, s, x, y, w, h);
    }
    void render(std::span<const brush::LayerDraw> l, const brush::CompositeView& v,
                brush::DocumentSize d, bool paper) override {
        ++fullRenders;
        cpu.render(l, v, d, paper);
    }
    void renderRect(std::span<const brush::LayerDraw> l, const brush::CompositeView& v,
                    brush::DocumentSize d, bool paper, brush::DisplayRect r) override {
        rectRenders.push_back({r.x, r.y, r.width, r.height});
        cpu.renderRect(l, v, d, paper, r);
    }
    void resizeDisplay(int w, int h, double dpr) override { cpu.resizeDisplay(w, h, dpr); }
    void destroy() override { cpu.destroy(); }
    std::vector<std::uint8_t> readDisplayPixels() override { return cpu.readDisplayPixels(); }
    int displayWidth() const override { return cpu.displayWidth(); }
    int displayHeight() const override { return cpu.displayHeight(); }

    // Public, so that a test can read a texture back from it with texturePixels.
    brush::CpuCompositor cpu;
    // The counters run from construction, so they include the uploads and renders of the setup. A
    // test that measures one stroke resets them first.
    int fullUploads = 0;
    int fullRenders = 0;
    std::vector<raster::PixelRect> rectRenders;
    std::vector<raster::PixelRect> rectUploads;
};

// Owns an engine together with the parts it runs on, and starts with the black pen on the white
// background layer. Nothing is drawn or composited on a timer: a test decides when a frame runs
// and when the remaining tasks are drained, so it can look at the state in between.
struct StrokeHarness {
    explicit StrokeHarness(int width = 96, int height = 64) {
        auto counting = std::make_unique<CountingCompositor>();
        // The plain pointer has to be taken before the compositor is moved into the engine's
        // ports. It does not own the object and is good for as long as the engine lives.
        compositor = counting.get();
        engine = std::make_unique<SketchEngine>(
            width, height, EnginePorts{std::move(counting), scheduler, decoder, random});
        engine->setTool("pen");
        engine->setColorRgb({0, 0, 0});
    }
    // A transparent raster layer, made active.
    std::string addRasterLayer() {
        // addLayer makes the new layer the active one, so its id can be read from there.
        engine->addLayer();
        return engine->activeLayerId();
    }
    // Draws one whole stroke. The list must hold at least one point, because the first one begins
    // the stroke; with exactly one, the rest is an empty span and the result is a click. If the
    // engine refuses the begin, the other calls have no effect, which RefusedBegins relies on.
    void stroke(const std::vector<StrokePoint>& points, std::string_view type = "mouse") {
        engine->beginStroke(points.front(), type);
        engine->addStrokePoints(std::span(points).subspan(1));
        scheduler.runFrame();
        engine->endStroke();
        scheduler.drain();
    }
    // Gives the live canvas and not a copy, so a test that wants to compare with an earlier state
    // has to store a Surface of its own. The id must belong to a layer, as the result of findLayer
    // is used unchecked.
    const raster::Surface& surface(const std::string& id) const {
        return *engine->findLayer(id)->canvas;
    }
    // Adds the columns up to the inked area in pixels, which for a click can be compared with the
    // area of a disc.
    double totalInk(const std::string& id) const {
        double sum = 0;
        for (int x = 0; x < surface(id).width(); ++x) sum += columnInk(id, x);
        return sum;
    }
    // Sum of alpha down one column, in pixels of full coverage.
    double columnInk(const std::string& id, int x) const {
        double sum = 0;
        for (int y = 0; y < surface(id).height(); ++y) sum += surface(id).pixel(x, y).a / 255.0;
        return sum;
    }

    // The scheduler, decoder and random source stand before the engine because it is given them
    // when it is built. Members are destroyed in reverse order, so the engine goes first and never
    // outlives them.
    ManualFrameScheduler scheduler;
    BundledImageDecoder decoder;
    // The fixed seed gives the same layer ids in each harness that makes the same calls. The test
    // comparing frames with a whole redraw depends on it, as it looks up one id in two engines.
    SeededRandomSource random{7};
    CountingCompositor* compositor = nullptr;
    std::unique_ptr<SketchEngine> engine;
};

TEST(StrokePressure, FollowsThePointerType) {
    struct Case {
        const char* type;
        std::optional<double> raw;
        double fallback;
        double expected;
    };
    // A mouse or finger counts as full pressure whatever it reports. For a pen, a reading that is
    // missing, not a number, zero or negative is replaced by the fallback, and the result is then
    // kept between 0.05 and 1. So -1 with fallback 2 gives 1, and 0 with fallback 0 gives 0.05.
    const Case cases[] = {
        {"mouse", 0.2, 0, 1},
        {"touch", std::nullopt, 0, 1},
        {"pen", 0.5, 0, 0.5},
        {"pen", 0.01, 0, 0.05},
        {"pen", 3.0, 0, 1},
        {"pen", 0.0, 0, 0.05},
        {"pen", std::nullopt, 0.4, 0.4},
        {"pen", NAN, 0.7, 0.7},
        {"pen", -1.0, 2.0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(strokePressure(c.type, c.raw, c.fallback), c.expected)
            << c.type << " raw " << c.raw.value_or(-99) << " fallback " << c.fallback;
    }
}

TEST(StrokePressure, AZeroPenReadingMidStrokeKeepsThePreviousPressure) {
    // The fallback moves along with the samples. It starts at 0.3, the first sample raises it to
    // 0.6, and the zero and the missing reading after it both take 0.6.
    PointerInput event{10, 10, "pen", 0.0, 0, 1, 50};
    const PointerSample samples[] = {{1, 1, 0.6, 10, {}}, {2, 2, 0.0, 20, {}}, {3, 3, {}, {}, {}}};
    const auto points = movePoints(event, samples, 0.3);
    ASSERT_EQ(points.size(), 3U);
    EXPECT_DOUBLE_EQ(points[0].pressure, 0.6);
    EXPECT_DOUBLE_EQ(points[1].pressure, 0.6);
    EXPECT_DOUBLE_EQ(points[2].pressure, 0.6);
    EXPECT_DOUBLE_EQ(*points[2].time, 50);  // the main event's time stands in
    // Without coalesced events the event itself is the point.
    const auto single = movePoints(event, {}, 0.3);
    ASSERT_EQ(single.size(), 1U);
    EXPECT_DOUBLE_EQ(single[0].pressure, 0.3);
}

TEST(StrokeStabilizer, PullDistanceAndInterpolation) {
    StrokeStabilizer s;
    EXPECT_EQ(s.pullDistance(), 0);
    s.setAmount(100);
    EXPECT_DOUBLE_EQ(s.pullDistance(), 96);
    s.setAmount(50);
    // The distance does not grow evenly with the amount: half the amount gives about 37.7 pixels
    // and not 48, so low settings pull less than a straight line would.
    EXPECT_NEAR(s.pullDistance(), 37.7, 0.05);
    s.setAmount(500);
    EXPECT_EQ(s.amount(), 100);
    EXPECT_TRUE(interpolateStrokePoints(pt(0, 0), pt(0.3, 0)).empty());
    // Ten pixels are split into steps of 2, giving points at 2, 4, 6, 8 and 10. The start is left
    // out because it is already part of the stroke, and the end is included with its own pressure.
    // The first point already carries the end's time, 9, as time is not interpolated.
    const auto five = interpolateStrokePoints(pt(0, 0, 0.2, 1), pt(10, 0, 0.6, 9));
    ASSERT_EQ(five.size(), 5U);
    EXPECT_DOUBLE_EQ(five[0].x, 2);
    EXPECT_DOUBLE_EQ(five[4].x, 10);
    EXPECT_DOUBLE_EQ(five[4].pressure, 0.6);
    EXPECT_DOUBLE_EQ(*five[0].time, 9);
}

TEST(StrokeStabilizer, PullsTheTipTautAndCatchesUpOnFinish) {
    StrokeStabilizer s;
    s.setAmount(100);
    s.reset(pt(0, 0));
    EXPECT_TRUE(s.push(pt(90, 0)).empty());  // within the string's length
    // At amount 100 the tip trails on a string of 96 pixels. 90 pixels leave it slack and move
    // nothing; at 100 the tip is drawn along to 100 - 96 = 4, and finish covers the rest of the
    // way.
    const auto pulled = s.push(pt(100, 0));
    ASSERT_FALSE(pulled.empty());
    EXPECT_DOUBLE_EQ(pulled.back().x, 4);  // exactly 96 pixels behind
    const auto rest = s.finish();
    ASSERT_FALSE(rest.empty());
    EXPECT_DOUBLE_EQ(rest.back().x, 100);
    // Amount 0 passes every point straight through and has nothing left at the end.
    StrokeStabilizer off;
    off.reset(pt(0, 0));
    EXPECT_EQ(off.push(pt(0.1, 0)).size(), 1U);
    EXPECT_TRUE(off.finish().empty());
}

TEST(Strokes, StabilizedStrokeDrawsOnlyItsStartUntilRelease) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    h.engine->setStabilizeAmount(100);
    h.engine->beginStroke(pt(10, 30), "mouse");
    // Both moves stay within 70 pixels of the start, less than the 96 of the string, so the frame
    // has just the starting disc to draw.
    const StrokePoint moves[] = {pt(40, 30), pt(80, 30)};
    h.engine->addStrokePoints(moves);
    h.scheduler.runFrame();
    EXPECT_EQ(h.surface(id).pixel(60, 30).a, 0);
    EXPECT_GT(h.surface(id).pixel(10, 30).a, 0);
    // endStroke lets the stabilizer catch up and draws the missing part itself. The pixels are
    // checked right after it, with no frame run in between.
    h.engine->endStroke();
    EXPECT_EQ(h.surface(id).pixel(60, 30).a, 255);
    EXPECT_EQ(h.surface(id).pixel(80, 30).a, 255);
}

TEST(Strokes, LineWidthFollowsPressure) {
    struct Case {
        const char* type;
        double pressure;
        double width;
    };
    // Size 12: full width at pressure 1, 12 × (0.05 + 0.95p) for a pen, at least 1 pixel.
    const Case cases[] = {{"mouse", 1, 12}, {"pen", 1, 12}, {"pen", 0.5, 6.3}, {"pen", 0.05, 1.17}};
    for (const auto& c : cases) {
        StrokeHarness h;
        const std::string id = h.addRasterLayer();
        h.engine->setBrushSize(12);
        h.stroke({pt(10, 32, c.pressure), pt(50, 32, c.pressure), pt(86, 32, c.pressure)});
        // Column 48 lies in the middle of a level line, far from both round ends, so the alpha
        // summed down it is the line's width. For pressure 0.05 that is 12 × (0.05 + 0.0475) =
        // 1.17.
        EXPECT_NEAR(h.columnInk(id, 48), c.width, 0.12) << c.type << " " << c.pressure;
    }
}

TEST(Strokes, EraserPaintsPaperOnlyOnTheBackgroundWithoutReferences) {
    // On a raster layer it clears.
    {
        StrokeHarness h;
        const std::string id = h.addRasterLayer();
        h.stroke({pt(10, 10), pt(60, 10)});
        h.engine->setTool("eraser");
        h.stroke({pt(30, 10)});
        EXPECT_EQ(h.surface(id).pixel(30, 10).a, 0);
        EXPECT_EQ(h.surface(id).pixel(55, 10).a, 255);
    }
    // On the background it paints white.
    {
        StrokeHarness h;
        h.stroke({pt(10, 10), pt(60, 10)});
        h.engine->setTool("eraser");
        h.stroke({pt(30, 10)});
        EXPECT_EQ(h.surface("layer-1").pixel(30, 10), (raster::Rgba8{255, 255, 255, 255}));
    }
    // On the background of a document with a reference image it makes pixels transparent.
    {
        StrokeHarness h;
        h.engine->addReference({testing::solidPng(8, 8, {0, 0, 255, 255}), 8, 8});
        h.scheduler.drain();
        ASSERT_TRUE(h.engine->hasReferenceLayer());
        // Adding the reference made it the active layer, and strokes on a reference layer are
        // refused, so the background has to be picked again.
        h.engine->setActiveLayer("layer-1");
        h.stroke({pt(10, 10), pt(60, 10)});
        h.engine->setTool("eraser");
        h.stroke({pt(30, 10)});
        EXPECT_EQ(h.surface("layer-1").pixel(30, 10).a, 0);
    }
}

TEST(Strokes, AClickDrawsOneDiscAndTheEraserOneOfTheToolSize) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    h.engine->setBrushSize(20);
    h.stroke({pt(48, 32, 0.05)}, "pen");
    // The width is 20 × 0.0975 = 1.95 pixels, so the radius is 0.975 and the disc covers about 3
    // pixels.
    const double radius = 20 * (0.05 + 0.95 * 0.05) / 2;
    EXPECT_NEAR(h.totalInk(id), M_PI * radius * radius, 0.1);
    h.engine->setBrushSize(16);
    h.stroke({pt(20, 20, 1)}, "pen");
    // The eraser's disc of radius 4 lies wholly inside this one of radius 8. What it takes away is
    // therefore its own full area, 16π or about 50.3 pixels, and not the small disc that pressure
    // 0.05 would give a pen.
    const double drawn = h.totalInk(id);
    h.engine->setTool("eraser");
    h.engine->setBrushSize(8);
    h.stroke({pt(20, 20, 0.05)}, "pen");  // the eraser ignores pressure
    EXPECT_NEAR(drawn - h.totalInk(id), M_PI * 16, 0.5);
}

TEST(Strokes, CancelRestoresTheLayerExactlyButRedoStaysGone) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    h.stroke({pt(10, 10), pt(80, 50)});
    // Leaves one step to redo, so the test can show that beginning a stroke drops it and that
    // cancelling does not bring it back.
    h.engine->undo();
    h.scheduler.drain();
    ASSERT_TRUE(h.engine->canRedo());
    const raster::Surface before = h.surface(id);
    const std::size_t depth = h.engine->history().depth();
    h.engine->beginStroke(pt(5, 5), "mouse");
    const StrokePoint more[] = {pt(40, 40), pt(90, 10)};
    h.engine->addStrokePoints(more);
    h.scheduler.runFrame();
    // Makes sure the stroke had really marked the layer; otherwise the comparison after the cancel
    // would pass without proving anything.
    ASSERT_NE(h.surface(id), before);
    h.engine->cancelStroke();
    h.scheduler.drain();
    EXPECT_EQ(h.surface(id), before);
    EXPECT_FALSE(h.engine->canRedo());
    EXPECT_FALSE(h.engine->isDrawing());
    EXPECT_EQ(h.engine->history().depth(), depth);
}

TEST(Strokes, AStrokeThatChangesNothingStillAddsAnUndoStep) {
    StrokeHarness h;
    h.addRasterLayer();
    h.engine->setTool("eraser");
    const std::size_t depth = h.engine->history().depth();
    // Erasing on an empty layer changes no pixel, so the diff has no tiles. The step is recorded
    // nevertheless, and undoing it uses up one undo without a visible change.
    h.stroke({pt(10, 10), pt(50, 50)});
    ASSERT_EQ(h.engine->history().depth(), depth + 1);
    const auto& entry = *h.engine->history().undoEntries().back();
    EXPECT_EQ(entry.kind, HistoryKind::stroke);
    EXPECT_TRUE(entry.pixelChange()->diff.tiles.empty());
}

TEST(Strokes, UndoAndRedoOfAStroke) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    const raster::Surface blank = h.surface(id);
    h.stroke({pt(10, 10), pt(80, 50)});
    const raster::Surface drawn = h.surface(id);
    h.engine->undo();
    // The layer's pixels are back as soon as undo returns, so no scheduled task has to run first.
    EXPECT_EQ(h.surface(id), blank);
    h.engine->redo();
    EXPECT_EQ(h.surface(id), drawn);
}

TEST(Strokes, RefusedBegins) {
    struct Case {
        const char* tool;
        bool referenceActive;
    };
    // Each row must leave the history as it was after a complete run of begin, points and end.
    // "brush" is refused because no brush has been set, and "pen" in the last row because the
    // active layer is a reference.
    const Case cases[] = {{"select", false}, {"text", false},     {"shape", false}, {"fill", false},
                          {"brush", false},  {"nonsense", false}, {"pen", true}};
    for (const auto& c : cases) {
        StrokeHarness h;
        if (c.referenceActive) {
            h.engine->addReference({testing::solidPng(8, 8, {0, 0, 255, 255}), 8, 8});
            h.scheduler.drain();
            ASSERT_TRUE(h.engine->activeLayer()->isReference);
        }
        h.engine->setTool(c.tool);
        const std::size_t depth = h.engine->history().depth();
        h.stroke({pt(10, 10), pt(50, 50)});
        EXPECT_FALSE(h.engine->isDrawing()) << c.tool;
        EXPECT_EQ(h.engine->history().depth(), depth) << c.tool;
    }
    // A point that is not a number starts nothing; a second press during a stroke is refused.
    StrokeHarness h;
    h.engine->beginStroke(pt(NAN, 3), "mouse");
    EXPECT_FALSE(h.engine->isDrawing());
    h.engine->beginStroke(pt(3, 3), "mouse");
    h.engine->beginStroke(pt(30, 30), "mouse");
    EXPECT_DOUBLE_EQ(h.engine->lastPressure(), 1);
    h.engine->endStroke();
    // Two accepted-looking presses and one release give one step. The second press neither
    // restarted the stroke nor opened another.
    EXPECT_EQ(h.engine->history().depth(), 1U);
}

TEST(Strokes, TheBrushToolDrawsOnlyWithABrush) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    h.engine->setTool("brush");
    // A brush that names nothing but its spacing is enough to draw with.
    h.engine->setBrush(brush::OrderedJson::parse(R"({"spacing":10})"));
    h.engine->setBrushId("b-1");
    h.stroke({pt(10, 10), pt(50, 40)});
    EXPECT_GT(h.totalInk(id), 0);
    const std::size_t depth = h.engine->history().depth();

    h.engine->clearBrush();
    EXPECT_FALSE(h.engine->brushId().has_value());
    h.stroke({pt(10, 50), pt(80, 50)});
    EXPECT_FALSE(h.engine->isDrawing());
    EXPECT_EQ(h.engine->history().depth(), depth);
    // The first stroke ended at x = 50 and the second was to run on to 80, so ink in this column
    // could only come from the stroke that had to be refused.
    EXPECT_EQ(h.columnInk(id, 80), 0);
}

TEST(Strokes, FramesRenderOncePerFrameAndUploadOnlyTouchedTiles) {
    StrokeHarness h(1024, 768);
    const std::string id = h.addRasterLayer();
    h.scheduler.drain();
    // Adding the layer has already caused uploads and renders, so the counters are cleared to
    // measure the stroke alone.
    h.compositor->fullUploads = 0;
    h.compositor->rectUploads.clear();
    h.compositor->fullRenders = 0;
    h.engine->beginStroke(pt(20, 20), "mouse");
    const StrokePoint more[] = {pt(60, 30), pt(100, 40)};
    h.engine->addStrokePoints(more);
    EXPECT_EQ(h.surface(id).pixel(60, 30).a, 0);  // nothing drawn before the frame
    // Beginning the stroke and adding points share one pending frame.
    EXPECT_EQ(h.scheduler.pendingFrameTasks(), 1U);
    h.scheduler.runFrame();
    EXPECT_EQ(h.surface(id).pixel(60, 30).a, 255);
    EXPECT_EQ(h.compositor->fullUploads, 0);
    ASSERT_EQ(h.compositor->rectUploads.size(), 1U);
    // The stroke stays between x = 20 and 100 and y = 20 and 40, with room for its width, so one
    // tile of 256 by 256 out of the whole 1024 by 768 is sent. The end of the stroke sends the
    // same area once more, which makes two uploads.
    EXPECT_EQ(h.compositor->rectUploads[0], (raster::PixelRect{0, 0, 256, 256}));
    h.engine->endStroke();
    h.scheduler.drain();
    EXPECT_EQ(h.compositor->fullUploads, 0);
    EXPECT_EQ(h.compositor->rectUploads.size(), 2U);

    // The display is redrawn only where the tiles lie, yet shows what a whole composite shows.
    EXPECT_EQ(h.compositor->fullRenders, 0);
    ASSERT_FALSE(h.compositor->rectRenders.empty());
    for (const auto& rect : h.compositor->rectRenders) {
        EXPECT_EQ(rect, (raster::PixelRect{0, 0, 256, 256}));
    }
    // Taken while the display has been built from partial renders. The request that follows forces
    // a full render, and equal bytes show that the partial ones left nothing stale.
    const auto display = h.compositor->readDisplayPixels();
    h.engine->requestRender();
    h.scheduler.drain();
    EXPECT_GT(h.compositor->fullRenders, 0);
    EXPECT_EQ(h.compositor->readDisplayPixels(), display);
}

// A frame late in a long stroke sends only the tiles near its new points: the stroke so far is
// not drawn again. Wide soft pencils reach past their working region, which grows under them.
TEST(Strokes, LateFramesOfALongStrokeUploadOnlyTilesNearTheirNewPoints) {
    struct Case {
        const char* tool;
        double size;
        double hardness;
    };
    for (const Case& c : {Case{"pen", 40, 0}, Case{"pencil", 12, 100}, Case{"pencil", 60, 30},
                          Case{"pencil", 80, 5}}) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.size));
        StrokeHarness h(1400, 256);
        h.addRasterLayer();
        h.engine->setTool(c.tool);
        h.engine->setBrushSize(c.size);
        h.engine->setHardness(c.hardness);
        h.scheduler.drain();
        h.engine->beginStroke(pt(40, 128), "mouse");
        double x = 40;
        // Forty frames of four points, 8 pixels apart, take x from 40 to 1320, inside the width of
        // 1400. The list is cleared at the start of each frame, so after the loop it holds the
        // tiles of the last one.
        for (int frame = 0; frame < 40; ++frame) {
            h.compositor->rectUploads.clear();
            std::vector<StrokePoint> points;
            for (int i = 0; i < 4; ++i) {
                x += 8;
                points.push_back(pt(x, 128 + 30 * std::sin(x / 50), 0.5 + 0.5 * std::sin(x / 90)));
            }
            h.engine->addStrokePoints(points);
            h.scheduler.runFrame();
        }
        ASSERT_FALSE(h.compositor->rectUploads.empty());
        for (const raster::PixelRect& tile : h.compositor->rectUploads) {
            // x is 1320 here, so a tile must reach at least to 1020. With tiles of 256, one ending
            // at 1024 may still be touched by a wide soft line, but one ending at 768 means that
            // old parts of the stroke were sent again.
            EXPECT_GE(tile.right(), x - 300) << tile.x;
        }
        h.engine->endStroke();
        h.scheduler.drain();
    }
}

TEST(Strokes, SoftStrokeEqualsBlurringTheWholeSurface) {
    StrokeHarness h(160, 120);
    const std::string id = h.addRasterLayer();
    h.engine->setBrushSize(30);
    h.engine->setHardness(20);
    h.engine->setOpacity(0.7);
    h.engine->setColorRgb({200, 40, 10});
    const std::vector<StrokePoint> points{pt(20, 30), pt(60, 90), pt(140, 40)};
    h.stroke(points);

    // Rebuilds the expected picture by hand. The stroke is drawn opaque on a surface of its own
    // and then laid on the layer once, with blur and opacity 0.7 applied to the whole. Overlapping
    // segments therefore do not darken each other, as they would if each were drawn at 0.7.
    const PointerToolGeometry geometry{30, 20};
    raster::Surface ink(160, 120);
    raster::Canvas inkCanvas(ink);
    drawRoundStroke(inkCanvas, points, geometry, false, {200, 40, 10, 255});
    raster::Surface expected(160, 120);
    raster::Canvas target(expected);
    raster::Paint paint;
    paint.alpha = 0.7F;
    paint.filter.blur(geometry.blurRadius());
    // With the identity transform, nearest sampling takes the pixels over unchanged, so the blur
    // and the alpha are the sole differences from the ink.
    target.draw_image(ink, raster::Transform::identity(), paint, raster::Sampling::nearest);
    EXPECT_EQ(h.surface(id), expected);
}

// A segment of a stroke from outside may reach a million pixels past the surface; it is cut down
// to the parts that can show, which must ink the surface as the same line drawn near it does (up
// to the rounding of its curve pieces), and a long segment that misses the surface inks nothing.
TEST(Strokes, SegmentsReachingFarBeyondTheSurfaceInkOnlyTheirVisibleParts) {
    struct Case {
        const char* name;
        std::vector<StrokePoint> far;
        std::vector<StrokePoint> near;  // the same lines, ending close to the surface
    };
    constexpr double kFar = 1e6;
    // The far and the near points of a row lie on the same lines, for example the diagonal through
    // (80, 60). An empty near list means that nothing may show.
    const Case cases[] = {
        {"a straight end across the surface",
         {pt(80 - kFar, 60 - kFar), pt(80 + kFar, 60 + kFar)},
         {pt(80 - 300, 60 - 300), pt(80 + 300, 60 + 300)}},
        {"a segment and an end along one line across the surface",
         {pt(80 - kFar, 60), pt(80, 60), pt(80 + kFar, 60)},
         {pt(80 - 300, 60), pt(80, 60), pt(80 + 300, 60)}},
        {"a long line above the surface", {pt(-kFar, -500), pt(kFar, -500)}, {}},
    };
    // Full hardness gives lines without blur, so a difference in alpha comes from the shape of the
    // line itself.
    const PointerToolGeometry geometry{12, 100};
    const auto inked = [&](const std::vector<StrokePoint>& points) {
        raster::Surface ink(160, 120);
        raster::Canvas canvas(ink);
        if (!points.empty()) drawRoundStroke(canvas, points, geometry, false, {0, 0, 0, 255});
        return ink;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const raster::Surface far = inked(c.far);
        const raster::Surface near = inked(c.near);
        int largestDifference = 0;
        int inkedPixels = 0;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) {
                const int a = far.pixel(x, y).a;
                largestDifference = std::max(largestDifference, std::abs(a - near.pixel(x, y).a));
                inkedPixels += a > 0 ? 1 : 0;
            }
        }
        EXPECT_LE(largestDifference, 2);
        // Needed next to the difference, which is also 0 when both surfaces are blank. A line that
        // should cross the surface must leave ink, and the one above it must not.
        EXPECT_EQ(inkedPixels > 0, !c.near.empty());
    }
}

// Frames of a pen, pencil or eraser stroke draw only what their new points add; after every frame,
// and at the end, the layer and its texture must hold exactly what redrawing the whole stroke so
// far gives. The path runs right, then back left and up past its start, so the working region grows
// on every side while the stroke is drawn.
TEST(Strokes, FramesDrawOnlyTheNewSegmentsWithTheBytesOfAWholeRedraw) {
    // onPaper draws on the background instead of an added layer, and inSelection limits the stroke
    // to a turned selection. stabilize is the stabilizer amount, with which the drawn tip lags
    // behind the points given.
    struct Case {
        const char* name;
        const char* tool;
        double size;
        double hardness;
        double opacity;
        bool onPaper;
        bool inSelection;
        double stabilize;
    };
    const Case cases[] = {
        {"hard pen", "pen", 12, 100, 1, false, false, 0},
        {"soft pen", "pen", 30, 10, 0.7, false, false, 0},
        {"soft pen on paper", "pen", 24, 40, 1, true, false, 0},
        {"eraser on paper", "eraser", 16, 100, 1, true, false, 0},
        {"soft eraser on a layer", "eraser", 20, 30, 0.8, false, false, 0},
        {"pen in a turned selection", "pen", 18, 50, 1, false, true, 0},
        {"stabilised pen", "pen", 14, 70, 1, false, false, 40},
        {"hard pencil", "pencil", 12, 100, 1, false, false, 0},
        {"soft pencil", "pencil", 26, 30, 0.8, false, false, 0},
        {"soft pencil on paper", "pencil", 18, 60, 1, true, false, 0},
        {"stabilised hard pencil", "pencil", 10, 100, 1, false, false, 40},
        {"stabilised soft pencil", "pencil", 22, 20, 0.9, false, false, 60},
        {"wide soft pencil on paper", "pencil", 60, 5, 0.8, true, false, 0},
        {"wider soft pencil", "pencil", 80, 30, 1, false, false, 0},
        {"wide soft pencil in a turned selection", "pencil", 60, 30, 1, false, true, 0},
    };
    // The path starts at (60, 120), swings right to about x = 155 and ends near (24, 1), left of
    // and above its start. Pressure runs between 0.2 and 1, so the width changes from segment to
    // segment.
    std::vector<StrokePoint> path;
    for (int i = 0; i < 40; ++i) {
        const double t = i / 39.0;
        path.push_back(pt(60 + 110 * std::sin(3.2 * t) - 30 * t,
                          70 + 50 * std::cos(4.1 * t) - 40 * t,
                          0.2 + 0.8 * std::fabs(std::sin(5.0 * t)), i * 8.0));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings a harness to the state before the stroke and returns the id of the layer to draw
        // on. Both engines go through it, so they differ in nothing but how their points are split
        // into frames.
        const auto setUp = [&](StrokeHarness& h) {
            std::string id = "layer-1";
            if (!c.onPaper) {
                id = h.addRasterLayer();
                LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, id);
                for (int y = 0; y < 140; ++y) {
                    // Fills every second column with a partly transparent colour. The stroke then
                    // has to blend with ink in some columns and empty pixels in others, and the
                    // eraser has something to remove.
                    for (int x = 0; x < 200; x += 2)
                        layer->canvas->set_pixel(x, y, {40, 90, 10, 200});
                }
                // The columns were written directly to the canvas. Without this the texture would
                // still be blank, and the comparison of texture and surface would fail outside the
                // tiles the stroke sends.
                h.engine->syncLayer(id);
            } else {
                h.engine->setActiveLayer(id);
            }
            if (c.inSelection) {
                EXPECT_TRUE(createMarquee(*h.engine, {30, 20, 150, 110, 25}, std::nullopt));
                activateDrawingSelection(*h.engine);
            }
            h.engine->setTool(c.tool);
            h.engine->setBrushSize(c.size);
            h.engine->setHardness(c.hardness);
            h.engine->setOpacity(c.opacity);
            h.engine->setColorRgb({200, 40, 120});
            h.engine->setStabilizeAmount(c.stabilize);
            return id;
        };
        StrokeHarness drawn(200, 140);
        const std::string id = setUp(drawn);
        drawn.engine->beginStroke(path[0], "pen");
        // Draws the first count points in a fresh engine, where a single frame or the end of the
        // stroke handles them at once, and compares the layers. beginStroke takes the first point,
        // so count - 1 are left to add; for a count of 1 that is an empty span.
        const auto sameAsWholeRedraw = [&](std::size_t count, bool ended) {
            StrokeHarness whole(200, 140);
            setUp(whole);
            whole.engine->beginStroke(path[0], "pen");
            whole.engine->addStrokePoints(std::span(path).subspan(1, count - 1));
            if (ended) {
                whole.engine->endStroke();
            } else {
                whole.scheduler.runFrame();
            }
            // The id comes from the other harness. It fits here because both have the same seed
            // and the same setup.
            EXPECT_EQ(drawn.surface(id), whole.surface(id)) << count << " points";
            const auto texture =
                drawn.compositor->cpu.texturePixels(drawn.engine->findLayer(id)->handle);
            const auto bytes = drawn.surface(id).bytes();
            // Compares the incremental engine's texture with its own surface. This finds a frame
            // that draws the right pixels but sends too few tiles.
            EXPECT_TRUE(std::equal(texture.begin(), texture.end(), bytes.begin(), bytes.end()))
                << count << " points";
        };
        drawn.scheduler.runFrame();
        sameAsWholeRedraw(1, false);
        // The 39 points after the first go in as 13 frames of three. The comparison follows each
        // of them, so a mistake shows at the frame that made it and not just at the end.
        for (std::size_t from = 1; from < path.size(); from += 3) {
            const std::size_t to = std::min(path.size(), from + 3);
            drawn.engine->addStrokePoints(std::span(path).subspan(from, to - from));
            drawn.scheduler.runFrame();
            sameAsWholeRedraw(to, false);
        }
        drawn.engine->endStroke();
        drawn.scheduler.drain();
        sameAsWholeRedraw(path.size(), true);
    }
}

TEST(Mirror, PointSetsForEachMode) {
    StrokeHarness h;
    const StrokePoint p[] = {pt(10, 20, 0.5)};
    EXPECT_TRUE(h.engine->mirroredPointSets(p).empty());
    h.engine->setMirror("x", 50, 30);
    auto sets = h.engine->mirroredPointSets(p);
    // The sets hold the mirrored copies without the original: one for a single axis, three for the
    // circle. Across x = 50 the point at 10 lands at 2 × 50 - 10 = 90, and across y = 30 the one
    // at 20 lands at 40.
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_DOUBLE_EQ(sets[0][0].x, 90);
    EXPECT_DOUBLE_EQ(sets[0][0].y, 20);
    EXPECT_DOUBLE_EQ(sets[0][0].pressure, 0.5);
    h.engine->setMirror("y", 50, 30);
    sets = h.engine->mirroredPointSets(p);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_DOUBLE_EQ(sets[0][0].y, 40);
    h.engine->setMirror("circle", 50, 30);
    sets = h.engine->mirroredPointSets(p);
    ASSERT_EQ(sets.size(), 3U);
    // (−40, −10) about the centre turned a quarter, a half and three quarters.
    EXPECT_DOUBLE_EQ(sets[0][0].x, 60);
    // Copies may fall outside the surface, as this one does; they are not moved or dropped here.
    EXPECT_DOUBLE_EQ(sets[0][0].y, -10);
    EXPECT_DOUBLE_EQ(sets[1][0].x, 90);
    EXPECT_DOUBLE_EQ(sets[1][0].y, 40);
    EXPECT_DOUBLE_EQ(sets[2][0].x, 40);
    EXPECT_DOUBLE_EQ(sets[2][0].y, 70);
}

TEST(Mirror, ACircleClickDrawsFourDiscs) {
    StrokeHarness h;
    const std::string id = h.addRasterLayer();
    h.engine->setMirror("circle", 48, 32);
    h.stroke({pt(38, 22)});
    for (const auto& [x, y] : {std::pair{38, 22}, {58, 22}, {58, 42}, {38, 42}}) {
        EXPECT_EQ(h.surface(id).pixel(x, y).a, 255) << x << "," << y;
    }
    // The click lies 10 pixels left of and above the centre, so each disc's middle is about 14
    // pixels away and the centre itself stays free.
    EXPECT_EQ(h.surface(id).pixel(48, 32).a, 0);
}

TEST(Strokes, LiveEventsCarryTheStabilisedPoints) {
    StrokeHarness h;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    // Events need a user and a receiver; both are set before the stroke, so that its begin is
    // reported as well.
    h.engine->setCollabUserId("me");
    h.engine->setCollabBroadcast(
        [&](const std::string& e, const nlohmann::json& p) { events.emplace_back(e, p); });
    h.stroke({pt(10, 10), pt(20, 10)});
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].first, "stroke:begin");
    EXPECT_EQ(events[0].second["tool"], "pen");
    EXPECT_EQ(events[0].second["color"], nlohmann::json::array({0, 0, 0}));
    EXPECT_EQ(events[0].second["layerId"], "layer-1");
    EXPECT_EQ(events[1].first, "stroke:points");
    // The starting point is not repeated here, so of the two points given just (20, 10) is left.
    EXPECT_EQ(events[1].second["points"].size(), 1U);
    EXPECT_EQ(events[2].first, "stroke:end");
    const auto id = events[0].second["strokeId"];
    EXPECT_EQ(events[1].second["strokeId"], id);
    EXPECT_EQ(events[2].second["strokeId"], id);
    // The history entry keeps the id that was sent, which lets a later undo name the stroke
    // instead of sending pixels.
    EXPECT_EQ(*h.engine->history().undoEntries().back()->pixelChange()->collabStrokeId, id);
    h.engine->beginStroke(pt(1, 1), "mouse");
    h.engine->cancelStroke();
    EXPECT_EQ(events.back().first, "stroke:cancel");
}

TEST(PointerDispatch, RecordedEventsDrawTheSameStrokeAsTheOperations) {
    StrokeHarness direct;
    direct.stroke({pt(10, 10, 0.5), pt(40, 30, 0.8), pt(80, 20, 0.8)}, "pen");
    StrokeHarness pointer;
    pointer.engine->pointerDown({10, 10, "pen", 0.5, 0, 1, 0});
    const PointerSample samples[] = {{40, 30, 0.8, 0, {}}, {80, 20, 0.8, 0, {}}};
    // The samples stand in for the event's own point, which repeats the last of them. If both were
    // added, the stroke could differ from the direct one. Button -1 means that no button changed,
    // while the 1 after it says the first is still held.
    pointer.engine->pointerMove({80, 20, "pen", 0.8, -1, 1, 0}, samples);
    pointer.scheduler.runFrame();
    pointer.engine->pointerUp({80, 20, "pen", 0.8, 0, 0, 0});
    EXPECT_EQ(pointer.surface("layer-1"), direct.surface("layer-1"));
    EXPECT_EQ(pointer.engine->history().depth(), 1U);
}

TEST(PointerDispatch, ButtonsAndTools) {
    StrokeHarness h;
    h.engine->pointerDown({10, 10, "mouse", {}, 2, 2, 0});  // secondary button
    EXPECT_FALSE(h.engine->isDrawing());
    {
        StrokeHarness fill;
        fill.engine->setTool("fill");
        fill.engine->pointerDown({10, 10, "mouse", {}, 0, 1, 0});
        EXPECT_FALSE(fill.engine->isDrawing());
        // Fill acts on the press itself: it leaves one step behind and no stroke in progress.
        EXPECT_EQ(fill.engine->history().depth(), 1U);
    }
    // A move without a button held adds nothing; a cancelled pointer keeps the stroke.
    h.engine->setTool("pen");
    h.engine->pointerDown({10, 10, "mouse", {}, 0, 1, 0});
    // The 0 for held buttons makes the engine ignore the move. The pixel at (40, 10), on the way
    // to it, is still white at the end.
    h.engine->pointerMove({60, 10, "mouse", {}, -1, 0, 0});
    EXPECT_DOUBLE_EQ(h.engine->lastPressure(), 1);
    // Unlike cancelStroke, this ends the stroke as a release would: the disc from the press stays
    // and becomes one undo step.
    h.engine->pointerCancel({60, 10, "mouse", {}, 0, 0, 0});
    EXPECT_FALSE(h.engine->isDrawing());
    EXPECT_EQ(h.engine->history().depth(), 1U);
    EXPECT_EQ(h.surface("layer-1").pixel(40, 10), (raster::Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace quillmoth::engine
