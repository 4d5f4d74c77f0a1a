/*
 * Parses a colour written as '#' and six hex digits of either case into three bytes; anything else
 * gives nullopt. The length is checked first because the pair reader indexes two characters
 * unchecked.
 */
#include "quillmoth/brush/hex_color.hpp"

namespace quillmoth::brush {
namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::uint8_t> hex_byte(std::string_view two) {
    const auto high = hexDigit(two[0]);
    const auto low = hexDigit(two[1]);
    if (!high || !low) return std::nullopt;
    // Two digits stay within a byte: "ff" gives 15 * 16 + 15 = 255.
    return static_cast<std::uint8_t>(*high * 16 + *low);
}

}  // namespace

std::optional<raster::Rgb8> parse_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    const auto r = hex_byte(text.substr(1, 2));
    const auto g = hex_byte(text.substr(3, 2));
    const auto b = hex_byte(text.substr(5, 2));
    if (!r || !g || !b) return std::nullopt;
    return raster::Rgb8{*r, *g, *b};
}

}  // namespace quillmoth::brush
