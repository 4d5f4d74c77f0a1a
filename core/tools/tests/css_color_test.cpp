#include "quillmoth/tools/css_color.hpp"

#include <gtest/gtest.h>

namespace quillmoth::tools {
namespace {

TEST(FormatCssRgb, WritesIntegersWithoutSpaces) {
    EXPECT_EQ(format_css_rgb({0, 0, 0}), "rgb(0,0,0)");
    EXPECT_EQ(format_css_rgb({255, 128, 7}), "rgb(255,128,7)");
}

}  // namespace
}  // namespace quillmoth::tools
