#pragma once

#include <optional>
#include <span>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster::detail {

// Any PNG or JPEG stb_image reads, as a premultiplied surface.
std::optional<Surface> decode_with_stb(std::span<const std::uint8_t> bytes);

}  // namespace quillmoth::raster::detail
