#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::raster {

// The one size limit of every decoder here and of every image the engine takes from outside: at
// most 8192 × 8192 pixels (the largest document, 256 MiB decoded) and at most 65536 on a side (the
// JPEG and stb_image limit). Checked from the file's header before any pixel memory is taken.
inline constexpr long long kMaxImagePixels = 8192LL * 8192LL;
inline constexpr long long kMaxImageSide = 65536;
inline bool image_size_allowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// PNG: 8-bit RGBA, straight alpha in the file. Decoding accepts every PNG colour type and bit
// depth and yields a premultiplied surface; nothing for damaged data (a chunk CRC or the
// Adler-32 wrong), unsupported data or more pixels than kMaxImagePixels.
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
