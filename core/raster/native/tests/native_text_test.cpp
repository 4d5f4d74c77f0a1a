/*
 * Exercises the text rasterizer with the bundled fonts: measuring, drawing, and choosing a font
 * from a family list. Expected metrics are written as fractions of the font size, with tolerances
 * for hinting and rounding. Font selection is tested indirectly, by drawing the same text through
 * two specifications and comparing the pixels.
 */
#include "quillmoth/raster/native_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace quillmoth::raster {
namespace {

// A file that cannot be opened yields an empty vector, which then shows up as a failure in
// add_font.
std::vector<std::uint8_t> bundled(const std::string& file) {
    std::ifstream in(NativeTextRasterizer::bundled_font_directory() + "/" + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FontSpec font(double size, bool bold = false, bool italic = false,
              std::string family = "sans-serif") {
    return {std::move(family), size, bold, italic};
}

TEST(NativeText, MeasuresAdvanceGlyphBoxAndFontAscent) {
    NativeTextRasterizer text;
    const TextMetrics hello = text.measure(font(32), "Hello");
    // DejaVu Sans: "Hello" advances about 2.5 em; capitals stand 0.73 em; the font ascent is 0.93
    // em.
    EXPECT_NEAR(hello.width, 2.53 * 32, 3);
    // At size 32 this expects 23.36 ± 1 for the ascent of the ink, while font_ascent below belongs
    // to the font and not to the text, at about 29.7.
    EXPECT_NEAR(hello.ascent, 0.73 * 32, 1);
    EXPECT_NEAR(hello.descent, 0, 1);
    EXPECT_NEAR(hello.font_ascent, 0.928 * 32, 0.2);
    EXPECT_GT(text.measure(font(32), "gyp").descent, 0.15 * 32);
    // A space advances the pen but has no ink, so its width is positive and its ascent zero.
    const TextMetrics space = text.measure(font(32), " ");
    EXPECT_GT(space.width, 5);
    EXPECT_EQ(space.ascent, 0);
    EXPECT_EQ(text.measure(font(32), "").width, 0);
    EXPECT_GT(text.measure(font(32, true), "Hello").width, hello.width);
    EXPECT_NEAR(text.measure(font(64), "Hello").width, 2 * hello.width, 0.5);
}

TEST(NativeText, DrawsAtTheBaselineInTheFillColour) {
    NativeTextRasterizer text;
    const Point origin{10.5, 40.25};
    const TextMetrics m = text.measure(font(24), "HI");
    const TextImage image = text.draw(font(24), "HI", origin, {200, 30, 60, 255});
    ASSERT_FALSE(image.pixels.empty());
    // The origin's y is the baseline, so the top row is the ink height above it, rounded down: an
    // ascent of 17.5 would give floor(22.75) = 22.
    EXPECT_EQ(image.top, static_cast<int>(std::floor(origin.y - m.ascent)));
    EXPECT_NEAR(image.left, origin.x, 4);
    EXPECT_LE(image.pixels.width(), static_cast<int>(m.width) + 2);
    int solid = 0;
    for (int y = 0; y < image.pixels.height(); ++y) {
        for (int x = 0; x < image.pixels.width(); ++x) {
            const Rgba8 p = image.pixels.pixel(x, y);
            // Only opaque pixels can be compared with the fill colour, since partly covered edge
            // pixels hold it scaled by their alpha.
            if (p.a == 255) {
                ++solid;
                ASSERT_EQ(p, (Rgba8{200, 30, 60, 255}));
            }
        }
    }
    EXPECT_GT(solid, 40);  // the stems are several pixels wide and tall
    EXPECT_TRUE(text.draw(font(24), "   ", origin, {0, 0, 0, 255}).pixels.empty());
}

TEST(NativeText, UserFontsAreFoundByFamilyAndMissingOnesFallBack) {
    NativeTextRasterizer text;
    ASSERT_TRUE(text.add_font("quillmoth-font-abc", bundled("DejaVuSans-Bold.ttf")));
    EXPECT_FALSE(text.add_font("broken", std::vector<std::uint8_t>{1, 2, 3}));
    const Point at{4, 30};
    const Rgba8 black{0, 0, 0, 255};
    // The registered bytes are the bundled bold face, so a match with bold sans-serif shows that
    // the family name was found, as the fallback would have drawn the regular weight.
    const TextImage user =
        text.draw(font(20, false, false, "\"quillmoth-font-abc\", sans-serif"), "Ab", at, black);
    const TextImage bold = text.draw(font(20, true), "Ab", at, black);
    EXPECT_EQ(user.pixels, bold.pixels);
    const TextImage missing =
        text.draw(font(20, false, false, "\"quillmoth-font-zzz\", sans-serif"), "Ab", at, black);
    EXPECT_EQ(missing.pixels, text.draw(font(20), "Ab", at, black).pixels);
    // The bold face has no italic: asking for one slants its outlines.
    const TextImage slanted =
        text.draw(font(20, false, true, "\"quillmoth-font-abc\""), "l", at, black);
    const TextImage upright =
        text.draw(font(20, false, false, "\"quillmoth-font-abc\""), "l", at, black);
    // An upright "l" is little more than a stem, so any lean shows directly as extra width.
    EXPECT_GT(slanted.pixels.width(), upright.pixels.width() + 2);
}

}  // namespace
}  // namespace quillmoth::raster
