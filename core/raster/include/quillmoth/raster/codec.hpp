#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

// PNG: 8-bit RGBA, straight alpha in the file. Decoding accepts every PNG colour type and bit
// depth and yields a premultiplied surface; nothing for damaged or unsupported data.
std::vector<std::uint8_t> encode_png(ConstSurfaceView image);
std::optional<Surface> decode_png(std::span<const std::uint8_t> bytes);

// JPEG has no alpha: pixels are written as if composited over black, as a browser does.
// `quality` is 0..1; values outside it (or not a number) mean the default 0.92.
inline constexpr double kDefaultJpegQuality = 0.92;
std::vector<std::uint8_t> encode_jpeg(ConstSurfaceView image, double quality = kDefaultJpegQuality);
std::optional<Surface> decode_jpeg(std::span<const std::uint8_t> bytes);

bool is_png(std::span<const std::uint8_t> bytes);
bool is_jpeg(std::span<const std::uint8_t> bytes);

// Decodes PNG or JPEG, told apart by their signatures.
std::optional<Surface> decode_image(std::span<const std::uint8_t> bytes);

}  // namespace quillmoth::raster
