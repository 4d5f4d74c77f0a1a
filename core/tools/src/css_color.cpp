#include "quillmoth/tools/css_color.hpp"

namespace quillmoth::tools {

std::string format_css_rgb(raster::Rgb8 color) {
    return "rgb(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
           std::to_string(color.b) + ")";
}

}  // namespace quillmoth::tools
