#pragma once

#include <memory>
#include <span>
#include <string>

#include "quillmoth/raster/text.hpp"

namespace quillmoth::raster {

// The native TextRasterizer: HarfBuzz shapes the line, FreeType supplies the glyph outlines,
// and the raster library fills them (anti-aliased by exact area coverage, unhinted, at
// fractional positions). "sans-serif" and unknown families draw with the bundled DejaVu Sans;
// fonts added by family name draw as themselves, with slanted or emboldened outlines when a
// style they lack is asked for.
class NativeTextRasterizer final : public TextRasterizer {
  public:
    // Loads DejaVuSans.ttf and its bold, oblique and bold oblique faces from `font_directory`;
    // throws std::runtime_error when they cannot be read.
    explicit NativeTextRasterizer(const std::string& font_directory = bundled_font_directory());
    ~NativeTextRasterizer() override;
    NativeTextRasterizer(const NativeTextRasterizer&) = delete;
    NativeTextRasterizer& operator=(const NativeTextRasterizer&) = delete;

    // Makes a font file (TrueType or OpenType) available under a family name; false when the
    // bytes are not a font.
    bool add_font(const std::string& family, std::span<const std::uint8_t> font_file);

    TextMetrics measure(const FontSpec& font, std::string_view line) override;
    TextImage draw(const FontSpec& font, std::string_view line, Point origin, Rgba8 color) override;

    // Where the build keeps the bundled faces.
    static std::string bundled_font_directory();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillmoth::raster
