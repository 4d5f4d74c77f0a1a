#include "quillmoth/tools/text_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::tools {
namespace {

// Ten pixels per byte; glyph boxes as configured, "x" measured alone giving its own.
class FakeText final : public raster::TextRasterizer {
  public:
    double ascent = 24;
    double descent = 6;
    double fontAscent = 0;
    double xAscent = 0;
    raster::TextMetrics measure(const raster::FontSpec& font, std::string_view line) override {
        lastFont = font;
        // A line of just \"x\" has its own ascent, so a test can tell measuring a whole line from
        // measuring its characters one by one.
        if (line == "x") return {10, xAscent, 2, fontAscent};
        return {10.0 * static_cast<double>(line.size()), ascent, descent, fontAscent};
    }
    raster::TextImage draw(const raster::FontSpec&, std::string_view, raster::Point,
                           raster::Rgba8) override {
        // Only the calls are counted; the empty picture leaves nothing to look at on the surface.
        ++draws;
        return {};
    }
    raster::FontSpec lastFont;
    int draws = 0;
};

TextBlock block(std::string_view content, double x, double y, double size) {
    TextBlock b;
    b.content = content;
    b.x = x;
    b.y = y;
    b.fontSize = size;
    return b;
}

TEST(TextFont, NamesUserFontsAndStyles) {
    // The dashes of the id are dropped to form the family name. In the list below the name is
    // quoted and followed by sans-serif, which takes over when the user's font is not available.
    EXPECT_EQ(userFontFamilyName("ab-12-cd"), "quillmoth-font-ab12cd");
    EXPECT_EQ(textFontFamily(std::nullopt), "sans-serif");
    EXPECT_EQ(textFontFamily("a-b"), "\"quillmoth-font-ab\", sans-serif");
    TextBlock styled = block("hi", 0, 0, 32);
    styled.bold = true;
    styled.italic = true;
    EXPECT_EQ(textFont(styled).css(), "italic bold 32px sans-serif");
}

TEST(MeasureText, SpansEveryLineWithPadding) {
    FakeText text;
    // 40 px: pad round(0.8) = 1, line height 50.
    const TextMeasure m = measureText(&text, block("abc\n\nabcdef", 10, 100, 40));
    EXPECT_DOUBLE_EQ(m.x1, 10);
    // The widest line sets the width: six bytes give 60, added to x = 10.
    EXPECT_DOUBLE_EQ(m.x2, 70);
    EXPECT_DOUBLE_EQ(m.y1, 100 - 24 - 1);
    // The baselines are at 100, 150 and 200; the empty line in the middle keeps its row. Below the
    // last one come the descent of 6 and the padding of 1.
    EXPECT_DOUBLE_EQ(m.y2, 200 + 6 + 1);
    EXPECT_DOUBLE_EQ(m.baselineFromTop, 25);
    EXPECT_DOUBLE_EQ(m.baselineToBottom, 107);
    EXPECT_DOUBLE_EQ(textWidth(&text, block("abc\n\nabcdef", 10, 100, 40)), 60);
}

TEST(MeasureText, FallsBackWhenGlyphBoxesAreEmpty) {
    FakeText text;
    text.ascent = 0;
    text.descent = 0;
    text.xAscent = 15;
    // The characters one by one give ascent 15 and descent 2.
    TextMeasure m = measureText(&text, block("xx", 0, 100, 100));
    // At size 100 the padding is round(0.02 × 100) = 2 and is added above and below.
    EXPECT_DOUBLE_EQ(m.baselineFromTop, 15 + 2);
    EXPECT_DOUBLE_EQ(m.baselineToBottom, 2 + 2);
    // Nothing anywhere: the font's ascent, else 0.75 × size; descent max(1, 0.02 × size).
    text.xAscent = 0;
    m = measureText(&text, block("ab", 0, 100, 100));
    EXPECT_DOUBLE_EQ(m.baselineFromTop, 75 + 2);
    EXPECT_DOUBLE_EQ(m.baselineToBottom, 2 + 2);
    text.fontAscent = 90;
    // The font's ascent comes before the 0.75 rule: 90 + 2 = 92 and not 77.
    EXPECT_DOUBLE_EQ(measureText(&text, block("ab", 0, 100, 100)).baselineFromTop, 92);
}

TEST(MeasureText, UsesFixedMetricsWithoutAContext) {
    // An empty text is one space wide and one line high.
    const TextMeasure m = measureText(nullptr, block("", 5, 50, 32));
    EXPECT_DOUBLE_EQ(m.x2 - m.x1, 1);
    // Without a rasterizer the ascent is 0.8 × 32 = 25.6 and the descent 0.2 × 32 = 6.4; the
    // padding is round(0.64) = 1.
    EXPECT_DOUBLE_EQ(m.y1, 50 - 25.6 - 1);
    EXPECT_DOUBLE_EQ(m.y2, 50 + 6.4 + 1);
}

TEST(ResizeTextFromCorner, KeepsTheOppositeCornerAndAFloorOfEight) {
    FakeText text;
    const TextBlock base = block("abcd", 100, 200, 32);
    const TextMeasure start = measureText(&text, base);
    const double h = start.y2 - start.y1;
    // The size follows the wanted height: half of 32 pixels turns size 32 into 16. A height of 1
    // would give size 1, which is raised to 8.
    const TextResize half = resizeTextFromCorner(&text, base, 32, start, h / 2, "se");
    EXPECT_DOUBLE_EQ(half.fontSize, 16);
    EXPECT_DOUBLE_EQ(half.x, start.x1);
    EXPECT_EQ(resizeTextFromCorner(&text, base, 32, start, 1, "se").fontSize, 8);

    // Dragging the top-right corner keeps the bottom-left corner in place.
    const TextResize ne = resizeTextFromCorner(&text, base, 32, start, h * 2, "ne");
    EXPECT_DOUBLE_EQ(ne.fontSize, 64);
    TextBlock grown = base;
    grown.fontSize = ne.fontSize;
    grown.x = ne.x;
    grown.y = ne.y;
    const TextMeasure after = measureText(&text, grown);
    EXPECT_DOUBLE_EQ(after.x1, start.x1);
    EXPECT_DOUBLE_EQ(after.y2, start.y2);

    const TextResize nw = resizeTextFromCorner(&text, base, 32, start, h * 2, "nw");
    // The font size is still 64 from the step before, the same that this drag gives, so only the
    // position is replaced.
    grown.x = nw.x;
    grown.y = nw.y;
    const TextMeasure afterNw = measureText(&text, grown);
    EXPECT_DOUBLE_EQ(afterNw.x2, start.x2);
    EXPECT_DOUBLE_EQ(afterNw.y2, start.y2);
}

TEST(DrawText, LeavesOutLinesWhosePictureWouldBeAbsurdlyLarge) {
    const std::string wide(4000, 'w');  // 40,000 px at ten per byte
    const std::string wideLast = "ab\n" + wide;
    const struct {
        const char* name;
        std::string_view content;
        double size;
        int draws;
    } cases[] = {
        {"one line", "ab", 32, 1},
        {"empty lines are skipped", "ab\n\nx", 32, 2},
        {"wider than a canvas can be", wide, 8, 0},
        {"only the wide line is left out", wideLast, 8, 1},
        {"a huge font", "ab", 5000, 0},
        {"a font just small enough", "ab", 2800, 1},
        {"no size at all", "ab", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        // A fresh rasterizer for each row starts the count at 0.
        FakeText text;
        raster::Surface surface(8, 8);
        raster::Canvas canvas(surface.view());
        drawText(canvas, text, block(c.content, 0, 4, c.size), {0, 0, 0});
        EXPECT_EQ(text.draws, c.draws) << c.name;
    }
}

TEST(TextContent, TrimsAndNames) {
    EXPECT_EQ(committedTextContent("  hello  "), "hello");
    // Text made only of white space gets a default word, so a committed text is not empty.
    EXPECT_EQ(committedTextContent(" \n\t "), "Text");
    EXPECT_EQ(textLayerName("short"), "short");
    // Up to 24 characters are kept and the ellipsis is added after them.
    EXPECT_EQ(textLayerName(std::string(30, 'a')), std::string(24, 'a') + "\u2026");
    // Counted in characters, not bytes.
    std::string accents;
    // Each é takes two bytes in UTF-8, so a limit of 24 bytes would cut after 12 letters.
    for (int i = 0; i < 25; ++i) accents += "\u00e9";
    std::string expected;
    for (int i = 0; i < 24; ++i) expected += "\u00e9";
    EXPECT_EQ(textLayerName(accents), expected + "\u2026");
}

}  // namespace
}  // namespace quillmoth::tools
