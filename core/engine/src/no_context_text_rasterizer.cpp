/*
 * Measures text from the font size alone, ignoring the line, and draws nothing: the image it
 * returns holds a default surface at the whole-pixel origin.
 */
#include "quillmoth/engine/no_context_text_rasterizer.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::engine {

namespace {

// Pixel position of a coordinate; far-off values stay far off without overflowing.
int pixelOf(double coordinate) {
    // A clamp lets NaN through, and casting that to int is undefined.
    if (std::isnan(coordinate)) return 0;
    // -0.5 becomes -1, and 1e9 still fits a 32-bit int.
    return static_cast<int>(std::clamp(std::floor(coordinate), -1e9, 1e9));
}

}  // namespace

raster::TextMetrics noContextTextMetrics(const raster::FontSpec& font) {
    // A size of 20 gives 16 here and 4 below.
    const double ascent = 0.8 * font.size;
    return {1, ascent, 0.2 * font.size, ascent};
}

raster::TextMetrics NoContextTextRasterizer::measure(const raster::FontSpec& font,
                                                     std::string_view /*line*/) {
    return noContextTextMetrics(font);
}

raster::TextImage NoContextTextRasterizer::draw(const raster::FontSpec& /*font*/,
                                                std::string_view /*line*/, raster::Point origin,
                                                raster::Rgba8 /*color*/) {
    return {raster::Surface(), pixelOf(origin.x), pixelOf(origin.y)};
}

}  // namespace quillmoth::engine
