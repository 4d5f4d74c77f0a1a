#pragma once

// A zlib-format (RFC 1950/1951) compressor tuned for filtered image rows: one-probe hashing for
// speed, dynamic Huffman blocks, and stored blocks wherever the data does not compress (noise).
// And the matching decompressor, with table-driven Huffman decoding.
#include <cstdint>
#include <memory>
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

// Decompresses a zlib stream piece by piece through a window that holds the last 32 KiB plus what
// is being read, so a large image never needs its whole decompressed data in memory at once.
class InflateStream {
  public:
    explicit InflateStream(std::span<const std::uint8_t> stream, std::size_t chunk = 1 << 20);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // The next `n` bytes of output (valid until the next call), or an empty span when the stream
    // is damaged or ends before them.
    std::span<std::uint8_t> read(std::size_t n);
    // True when the stream ends exactly after what was read and its checksum is right.
    bool finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t chunk_;
};

std::uint32_t adler32(std::span<const std::uint8_t> data, std::uint32_t adler = 1);
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace quillmoth::raster::detail
