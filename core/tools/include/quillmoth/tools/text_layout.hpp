#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/text.hpp"

namespace quillmoth::tools {

// What layout needs of a text record.
struct TextBlock {
    std::string_view content;
    double x = 0;
    double y = 0;  // the first line's alphabetic baseline
    double fontSize = 32;
    std::optional<std::string_view> userFontId;
    bool bold = false;
    bool italic = false;
};

// The extent of a text block and where its first baseline lies inside it.
struct TextMeasure {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double baselineFromTop = 0;
    double baselineToBottom = 0;
};

double lineHeight(double fontSize);
// The lines of a content, split at line feeds (an empty content is one empty line).
std::vector<std::string_view> textLines(std::string_view content);
// "quillmoth-font-" and the id without hyphens.
std::string userFontFamilyName(std::string_view fontId);
// "sans-serif", or the quoted user font family followed by ", sans-serif".
std::string textFontFamily(std::optional<std::string_view> userFontId);
raster::FontSpec textFont(const TextBlock& block);

// Measures through the port; without one (no drawing context) every line uses the fixed
// no-context measures.
TextMeasure measureText(raster::TextRasterizer* text, const TextBlock& block);
// The widest line (each at least 1, an empty line measured as a space).
double textWidth(raster::TextRasterizer* text, const TextBlock& block);
// The largest picture of one line a text port is asked to draw: the browser's canvas side
// limit, and 64 MB of pixels. Only absurd font sizes (from broken or hostile records) reach it.
inline constexpr double kMaxTextImageSide = 32767;
inline constexpr double kMaxTextImagePixels = 4096.0 * 4096.0;
// Whether the glyphs of a line, as measured, fit such a picture (with a margin of an em on
// either side for overhangs).
bool lineFitsTextImage(raster::TextRasterizer& text, const raster::FontSpec& font,
                       std::string_view line);
// Fills every line in the colour at its baseline; the caller clears the surface first. Lines
// that do not fit a text picture are left out rather than allocating their whole glyph box.
void drawText(raster::Canvas& canvas, raster::TextRasterizer& text, const TextBlock& block,
              raster::Rgb8 color);

// Where a corner drag puts the text: the new font size (never below 8) and the position that
// keeps the corner opposite the dragged one where it was at the start of the drag.
struct TextResize {
    double fontSize = 0;
    double x = 0;
    double y = 0;
};
TextResize resizeTextFromCorner(raster::TextRasterizer* text, const TextBlock& block,
                                double startFontSize, const TextMeasure& startBounds,
                                double newBoxHeight, std::string_view handle);

// A committed content: trimmed of white space at both ends, "Text" when nothing is left.
std::string committedTextContent(std::string_view content);
// A layer name from a content: its first 24 characters followed by "…" when longer.
std::string textLayerName(std::string_view content);

}  // namespace quillmoth::tools
