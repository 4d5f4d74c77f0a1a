/*
 * Produces a repeatable stream of 64-bit numbers from a seeded state and formats two of them as a
 * version 4 UUID, so equal seeds give equal ids.
 */
#include "quillmoth/engine/random_source.hpp"

#include <array>

namespace quillmoth::engine {

std::uint64_t SeededRandomSource::next64() {
    // Unsigned overflow wraps, as intended; the state advances before mixing, so successive calls
    // differ.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string randomUuidV4(RandomSource& random) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t half = 0; half < 2; ++half) {
        const std::uint64_t word = random.next64();
        for (std::size_t i = 0; i < 8; ++i) {
            // Lowest byte first, independent of the machine's byte order.
            bytes[half * 8 + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace quillmoth::engine
