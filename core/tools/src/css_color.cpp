/*
 * Converts colours to and from the text form kept in records. parse_css_rgb picks the hex or the
 * rgb() branch by prefix, and channel eats one number at a time from the front of the shared view,
 * leaving it at the next comma or the end. Any leftover or malformed text yields nothing rather
 * than a partial colour.
 */
#include "quillmoth/tools/css_color.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillmoth::tools {

namespace {

void skipSpaces(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

std::optional<std::uint8_t> channel(std::string_view& text) {
    skipSpaces(text);
    // Floating-point from_chars is missing from the page build's library.
    const std::string copy(text.substr(0, std::min<std::size_t>(text.size(), 32)));
    // strtod needs a terminated string, which a view does not promise, hence the short copy.
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // An unmoved end means no number was read; strtod also accepts "inf" and "nan", which are
    // refused here.
    if (end == copy.c_str() || !std::isfinite(value)) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - copy.c_str()));
    skipSpaces(text);
    // Adding 0.5 before the cast rounds halves up: 12.5 gives 13, 300 gives 255 and -3 gives 0.
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

std::optional<raster::Rgb8> parseHex(std::string_view digits) {
    if (digits.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        unsigned value = 0;
        const char* first = digits.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // Both digits must be consumed; "1g" parses as 1 but stops early and is refused.
        if (error != std::errc{} || end != first + 2) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return raster::Rgb8{out[0], out[1], out[2]};
}

}  // namespace

std::string format_css_rgb(raster::Rgb8 color) {
    return "rgb(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
           std::to_string(color.b) + ")";
}

std::optional<raster::Rgb8> parse_css_rgb(std::string_view text) {
    if (text.starts_with('#')) return parseHex(text.substr(1));
    if (!text.starts_with("rgb(") || !text.ends_with(')')) return std::nullopt;
    // Drops the four-character prefix and the closing bracket. Text passing both checks has at
    // least five characters, so the subtraction cannot wrap.
    text = text.substr(4, text.size() - 5);
    std::array<std::uint8_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = channel(text);
        if (!value) return std::nullopt;
        out[i] = *value;
        if (i < 2) {
            if (!text.starts_with(',')) return std::nullopt;
            text.remove_prefix(1);
        }
    }
    // A fourth value, as in "rgb(1,2,3,4)", is still in the view here and fails the parse.
    if (!text.empty()) return std::nullopt;
    return raster::Rgb8{out[0], out[1], out[2]};
}

}  // namespace quillmoth::tools
