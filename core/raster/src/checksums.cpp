/*
 * Computes the CRC-32 used by PNG chunks and the Adler-32 used by zlib streams. Both functions
 * take the checksum so far and return one that can be passed back in, so data may be handled in
 * pieces. The CRC tables are built at compile time and need no setup call.
 */
#include <array>

#include "deflate.hpp"

namespace quillmoth::raster::detail {
namespace {

// Slicing-by-8 tables for the CRC of PNG chunks (polynomial 0xEDB88320).
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_crc_tables() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    // Entry t[s][n] is the effect of byte n followed by s zero bytes, which lets eight bytes be
    // looked up independently and combined.
    for (std::size_t s = 1; s < 8; ++s) {
        for (std::size_t n = 0; n < 256; ++n)
            t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xff];
    }
    return t;
}

constexpr auto kCrc = make_crc_tables();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    // Undoes the final inversion of the previous call, so that chained calls match one call over
    // the joined data.
    std::uint32_t c = ~crc;
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    while (n >= 8) {
        // Building the words byte by byte keeps the result independent of the machine's byte
        // order. Only the first four bytes mix with the running CRC.
        const std::uint32_t lo =
            c ^ (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24));
        const std::uint32_t hi = p[4] | (p[5] << 8) | (p[6] << 16) | (std::uint32_t{p[7]} << 24);
        // The first byte has seven more after it, hence table 7; the last has none, hence table 0.
        c = kCrc[7][lo & 0xff] ^ kCrc[6][(lo >> 8) & 0xff] ^ kCrc[5][(lo >> 16) & 0xff] ^
            kCrc[4][lo >> 24] ^ kCrc[3][hi & 0xff] ^ kCrc[2][(hi >> 8) & 0xff] ^
            kCrc[1][(hi >> 16) & 0xff] ^ kCrc[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) c = kCrc[0][(c ^ *p++) & 0xff] ^ (c >> 8);
    return ~c;
}

std::uint32_t adler32(std::span<const std::uint8_t> data, std::uint32_t adler) {
    constexpr std::uint32_t kBase = 65521;
    // The largest run before the sums must be reduced to stay within 32 bits.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = adler & 0xffff;
    std::uint32_t b = adler >> 16;
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    while (n > 0) {
        // Starting from reduced sums, 5552 bytes of 255 bring b to at most 4294690200, just under
        // 2^32.
        const std::size_t run = n < kRun ? n : kRun;
        n -= run;
        std::size_t i = 0;
        for (; i + 8 <= run; i += 8) {
            a += p[i];
            b += a;
            a += p[i + 1];
            b += a;
            a += p[i + 2];
            b += a;
            a += p[i + 3];
            b += a;
            a += p[i + 4];
            b += a;
            a += p[i + 5];
            b += a;
            a += p[i + 6];
            b += a;
            a += p[i + 7];
            b += a;
        }
        for (; i < run; ++i) {
            a += p[i];
            b += a;
        }
        p += run;
        a %= kBase;
        b %= kBase;
    }
    // From a starting value of 1, the single byte 97 makes both sums 98, giving 0x00620062.
    return (b << 16) | a;
}

}  // namespace quillmoth::raster::detail
