#pragma once

#include <string>

#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::tools {

// Text and shape records keep their colour as "rgb(r,g,b)".
std::string format_css_rgb(raster::Rgb8 color);

}  // namespace quillmoth::tools
