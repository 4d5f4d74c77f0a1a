#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::tools {

// Text and shape records keep their colour as "rgb(r,g,b)".
std::string format_css_rgb(raster::Rgb8 color);
// Reads "rgb(r, g, b)" (channels clamped to 0..255) or "#rrggbb"; nothing for anything else.
std::optional<raster::Rgb8> parse_css_rgb(std::string_view text);

}  // namespace quillmoth::tools
