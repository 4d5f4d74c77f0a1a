/*
 * Converts images to base64 data URLs and back. Encoding runs the image through the PNG or JPEG
 * encoder and then base64_encode; decoding splits the URL in parse_data_url, turns the payload
 * into bytes with base64_decode and passes those to decode_image. Both directions share one
 * alphabet, whose reverse table is built at compile time. Malformed URLs or payloads come back as
 * an empty optional.
 */
#include "quillmoth/raster/data_url.hpp"

#include <array>
#include <cctype>

namespace quillmoth::raster {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its 6-bit value, with -1 for everything outside the alphabet, so one lookup
// both decodes and validates.
constexpr std::array<std::int8_t, 256> make_reverse() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto kReverse = make_reverse();

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, hence the detour through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero bits. A lone 0xFF gives v = 0xFF0000, so the indices are
        // 63 and 48 and the output is "/w==".
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (is_space(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = kReverse[static_cast<unsigned char>(c)];
        // Once a pad character has been seen, only more padding or whitespace may follow.
        if (v < 0 || padding > 0) return std::nullopt;
        // Old bits may fall off the top of acc, because at most 12 are pending here. For "/w==",
        // acc is 63 * 64 + 48 = 4080 with 12 bits; shifting by 4 yields 255.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
        }
    }
    // Six leftover bits cannot come from whole bytes; more than two pad characters are wrong.
    if (bits >= 6 || padding > 2) return std::nullopt;
    return out;
}

std::string png_data_url(ConstSurfaceView image) {
    return "data:image/png;base64," + base64_encode(encode_png(image));
}

std::string jpeg_data_url(ConstSurfaceView image, double quality) {
    return "data:image/jpeg;base64," + base64_encode(encode_jpeg(image, quality));
}

std::optional<DataUrl> parse_data_url(std::string_view url) {
    constexpr std::string_view kScheme = "data:";
    if (url.size() < kScheme.size() || to_lower(url.substr(0, kScheme.size())) != kScheme) {
        return std::nullopt;
    }
    url.remove_prefix(kScheme.size());
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // Only the header is lowered, since case matters in the payload.
    const std::string header = to_lower(url.substr(0, comma));
    constexpr std::string_view kBase64 = ";base64";
    if (header.size() < kBase64.size() ||
        header.compare(header.size() - kBase64.size(), kBase64.size(), kBase64) != 0) {
        return std::nullopt;
    }
    std::string media = header.substr(0, header.size() - kBase64.size());
    // Drops parameters: "image/png;charset=x" becomes "image/png". Without a semicolon, find gives
    // npos and the whole string stays.
    media = media.substr(0, media.find(';'));
    auto bytes = base64_decode(url.substr(comma + 1));
    if (!bytes) return std::nullopt;
    return DataUrl{std::move(media), std::move(*bytes)};
}

std::optional<Surface> decode_data_url(std::string_view url) {
    const auto parsed = parse_data_url(url);
    if (!parsed) return std::nullopt;
    // The declared media type is not consulted; only the bytes are passed on.
    return decode_image(parsed->bytes);
}

}  // namespace quillmoth::raster
