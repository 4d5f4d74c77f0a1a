#pragma once

// A zlib-format (RFC 1950/1951) compressor tuned for filtered image rows: one-probe hashing for
// speed, dynamic Huffman blocks, and stored blocks wherever the data does not compress (noise).
// And the matching decompressor, with table-driven Huffman decoding.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmoth/raster/byte_buffer.hpp"

namespace quillmoth::raster::detail {

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data);

// Decompresses a zlib stream whose result is exactly `expected_size` bytes long; nothing when the
// stream is damaged, checksums fail or the size differs.
std::optional<ByteBuffer> zlib_decompress(std::span<const std::uint8_t> stream,
                                          std::size_t expected_size);

std::uint32_t adler32(std::span<const std::uint8_t> data, std::uint32_t adler = 1);
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace quillmoth::raster::detail
