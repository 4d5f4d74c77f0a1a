#pragma once

// Image formats read only in the native build (Debian's libwebp and libtiff), for the
// command-line renderer and tests; the page decodes them with the browser.
#include <cstdint>
#include <optional>
#include <span>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

std::optional<Surface> decode_webp(std::span<const std::uint8_t> bytes);
// The first image of a TIFF file.
std::optional<Surface> decode_tiff(std::span<const std::uint8_t> bytes);

// PNG, JPEG, WebP or TIFF, told apart by their signatures.
std::optional<Surface> decode_any_image(std::span<const std::uint8_t> bytes);

}  // namespace quillmoth::raster
