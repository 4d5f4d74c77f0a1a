/*
 * Checks the text rasterizer an engine falls back on when it is given none, and then which
 * rasterizer an engine ends up using. The first test measures and draws through the fallback
 * directly. The second asks two engines, one from the harness and one built by hand with a marker
 * rasterizer, for the width of the same string and tells them apart by the answer.
 */
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "quillmoth/engine/no_context_text_rasterizer.hpp"

namespace quillmoth::engine {
namespace {

TEST(NoContextText, MeasuresEveryLineWithTheFixedMeasuresAndDrawsNoInk) {
    struct Case {
        double size;
        double ascent;
        double descent;
    };
    NoContextTextRasterizer text;
    // Ascent is 0.8 and descent 0.2 of the font size, so size 32 gives 25.6 and 6.4. The width
    // stays 1 for any of the lines, the empty one included.
    for (const Case c : {Case{32, 25.6, 6.4}, Case{10, 8, 2}, Case{7.5, 6, 1.5}}) {
        raster::FontSpec font;
        font.size = c.size;
        for (const std::string_view line : {"", "Hello", "Wide wide wide wide line"}) {
            const raster::TextMetrics m = text.measure(font, line);
            EXPECT_DOUBLE_EQ(m.width, 1);
            EXPECT_DOUBLE_EQ(m.ascent, c.ascent);
            EXPECT_DOUBLE_EQ(m.descent, c.descent);
            EXPECT_DOUBLE_EQ(m.font_ascent, c.ascent);
        }
    }
    // The position is floored, not truncated: 10.6 gives 10, and -3.2 gives -4 where truncation
    // would give -3.
    const raster::TextImage image = text.draw({}, "ink", {10.6, -3.2}, {0, 0, 0, 255});
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.left, 10);
    EXPECT_EQ(image.top, -4);
}

// Answers with a marker width so a test can tell it from the fallback.
class MarkerText final : public raster::TextRasterizer {
  public:
    raster::TextMetrics measure(const raster::FontSpec&, std::string_view line) override {
        return {static_cast<double>(line.size()) * 100, 1, 1, 1};
    }
    raster::TextImage draw(const raster::FontSpec&, std::string_view, raster::Point,
                           raster::Rgba8) override {
        return {raster::Surface(2, 1), 0, 0};
    }
};

TEST(NoContextText, TheEngineUsesThePortItIsGivenElseTheFallback) {
    testing::EngineHarness without;
    EXPECT_DOUBLE_EQ(without.engine->textRasterizer().measure({}, "abc").width, 1);

    ManualFrameScheduler scheduler;
    BundledImageDecoder decoder;
    SeededRandomSource random{1};
    MarkerText marker;
    // Locals are destroyed in reverse order, so the engine goes before the marker whose address it
    // was given. Declaring the marker after it would leave a dangling pointer.
    SketchEngine with(
        8, 8, {std::make_unique<brush::CpuCompositor>(), scheduler, decoder, random, &marker});
    EXPECT_DOUBLE_EQ(with.textRasterizer().measure({}, "abc").width, 300);
}

}  // namespace
}  // namespace quillmoth::engine
