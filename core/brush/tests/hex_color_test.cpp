/*
 * Checks that parse_hex_color takes "#" plus exactly six hex digits and returns an empty optional
 * otherwise.
 */
#include "quillmoth/brush/hex_color.hpp"

#include <gtest/gtest.h>

namespace quillmoth::brush {
namespace {

TEST(ParseHexColor, AcceptsSixDigitsInEitherCase) {
    EXPECT_EQ(parse_hex_color("#1a2B3c"), (raster::Rgb8{0x1a, 0x2b, 0x3c}));
    EXPECT_EQ(parse_hex_color("#000000"), (raster::Rgb8{0, 0, 0}));
    EXPECT_EQ(parse_hex_color("#FFFFFF"), (raster::Rgb8{255, 255, 255}));
}

TEST(ParseHexColor, RejectsEverythingElse) {
    // Covers empty text, a missing "#", short, long, non-hex and space-led input.
    for (const char* bad : {"", "#", "#fff", "123456", "#12345g", "#1234567", " #123456"}) {
        EXPECT_FALSE(parse_hex_color(bad).has_value()) << '"' << bad << '"';
    }
}

}  // namespace
}  // namespace quillmoth::brush
