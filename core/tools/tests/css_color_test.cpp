/*
 * Pins down the exact text written for a colour and which spellings are read back or refused.
 */
#include "quillmoth/tools/css_color.hpp"

#include <gtest/gtest.h>

namespace quillmoth::tools {
namespace {

TEST(FormatCssRgb, WritesIntegersWithoutSpaces) {
    EXPECT_EQ(format_css_rgb({0, 0, 0}), "rgb(0,0,0)");
    EXPECT_EQ(format_css_rgb({255, 128, 7}), "rgb(255,128,7)");
}

TEST(ParseCssRgb, ReadsRecordColoursAndRefusesTheRest) {
    EXPECT_EQ(parse_css_rgb("rgb(255,128,7)"), (raster::Rgb8{255, 128, 7}));
    // Spaces are accepted, and 300 is clamped to 255.
    EXPECT_EQ(parse_css_rgb("rgb( 1 , 2 , 300 )"), (raster::Rgb8{1, 2, 255}));
    EXPECT_EQ(parse_css_rgb("#ff0010"), (raster::Rgb8{255, 0, 16}));
    // Malformed input must give no value at all, not a partly read colour.
    for (const char* bad : {"", "rgb(1,2)", "rgb(1,2,3,4)", "rgb(a,b,c)", "#ff00", "red",
                            "rgb(inf,0,0)", "rgb(1,2,3"}) {
        EXPECT_FALSE(parse_css_rgb(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace quillmoth::tools
