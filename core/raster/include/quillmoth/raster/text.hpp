#pragma once

#include <string>
#include <string_view>

#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

// A font as the text records name it: a CSS family list ("sans-serif", or a user font's quoted
// family followed by ", sans-serif"), a size in pixels and the two style switches.
struct FontSpec {
    std::string family = "sans-serif";
    double size = 16;
    bool bold = false;
    bool italic = false;

    // The CSS font shorthand: style, weight, size with "px", family ("italic bold 32px serif").
    std::string css() const;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The measures of one line of text, in pixels, from its start on the alphabetic baseline.
struct TextMetrics {
    double width = 0;        // advance width
    double ascent = 0;       // glyph bounding box above the baseline (positive upwards)
    double descent = 0;      // glyph bounding box below the baseline (positive downwards)
    double font_ascent = 0;  // the font's own bounding-box ascent at this size
};

// One line of text drawn in a colour: premultiplied pixels whose top-left corner lies at
// (left, top) in the target.
struct TextImage {
    Surface pixels;
    int left = 0;
    int top = 0;
};

// The port through which the drawing core measures and draws text: the page adapter draws with
// the browser's fonts; the native adapter with FreeType and HarfBuzz.
class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    virtual TextMetrics measure(const FontSpec& font, std::string_view line) = 0;
    // The line drawn with its start on the baseline at `origin` (target pixels), filled with a
    // straight colour.
    virtual TextImage draw(const FontSpec& font, std::string_view line, Point origin,
                           Rgba8 color) = 0;
};

}  // namespace quillmoth::raster
