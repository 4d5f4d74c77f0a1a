/*
 * Formats a font description as CSS shorthand, such as italic bold 12px Serif, inserting the
 * family unquoted.
 */
#include <cmath>
#include <sstream>

#include "quillmoth/raster/text.hpp"

namespace quillmoth::raster {

std::string FontSpec::css() const {
    std::ostringstream out;
    out << (italic ? "italic" : "normal") << ' ' << (bold ? "bold" : "normal") << ' ' << size
        << "px " << family;
    return out.str();
}

}  // namespace quillmoth::raster
