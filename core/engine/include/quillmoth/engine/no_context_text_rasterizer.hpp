#pragma once

#include <string_view>

#include "quillmoth/raster/text.hpp"

namespace quillmoth::engine {

// The measures of a line when no text drawing context can be made: ascent 0.8 × size, descent
// 0.2 × size, width 1, whatever the line holds.
raster::TextMetrics noContextTextMetrics(const raster::FontSpec& font);

// The text port of a platform that cannot draw text (no page drawing context, no font adapter):
// lines measure with the fixed no-context measures and draw no ink, so text layers keep working
// bounds and stay empty.
class NoContextTextRasterizer final : public raster::TextRasterizer {
  public:
    raster::TextMetrics measure(const raster::FontSpec& font, std::string_view line) override;
    raster::TextImage draw(const raster::FontSpec& font, std::string_view line,
                           raster::Point origin, raster::Rgba8 color) override;
};

}  // namespace quillmoth::engine
