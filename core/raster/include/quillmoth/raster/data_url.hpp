#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Accepts the standard alphabet with or without padding; ignores ASCII whitespace.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// "data:image/png;base64,..." of the image.
std::string png_data_url(ConstSurfaceView image);
// "data:image/jpeg;base64,..." of the image at a quality of 0..1.
std::string jpeg_data_url(ConstSurfaceView image, double quality = kDefaultJpegQuality);

// The bytes and media type of a base64 data URL; nothing when it is not one.
struct DataUrl {
    std::string media_type;
    std::vector<std::uint8_t> bytes;
};
std::optional<DataUrl> parse_data_url(std::string_view url);

// Decodes a PNG or JPEG data URL into a premultiplied surface.
std::optional<Surface> decode_data_url(std::string_view url);

}  // namespace quillmoth::raster
