#pragma once

#include <optional>
#include <string_view>

#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::brush {

// Brushes and the toolbar write colours as "#" plus six hexadecimal digits.
std::optional<raster::Rgb8> parse_hex_color(std::string_view text);

}  // namespace quillmoth::brush
