/*
 * Splits a base64 data URL into its media type and decoded bytes, and for images also checks the
 * type against a list and the bytes against that type's signature. Each failed check gives
 * nullopt.
 */
#include "quillmoth/backend/data_url.hpp"

#include <algorithm>

#include "quillmoth/backend/crypto.hpp"

namespace quillmoth::backend {
namespace {

bool has_signature(std::string_view media_type, std::string_view bytes) {
    if (media_type == kPng) return bytes.starts_with("\x89PNG\r\n\x1a\n");
    if (media_type == kJpeg) return bytes.starts_with("\xFF\xD8\xFF");
    if (media_type == kGif) return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
    if (media_type == kWebp)
        return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    return false;
}

}  // namespace

std::optional<DataUrl> parse_data_url(std::string_view text, std::size_t max_bytes) {
    constexpr std::string_view kPrefix = "data:";
    constexpr std::string_view kBase64 = ";base64,";
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::size_t marker = text.find(kBase64);
    if (marker == std::string_view::npos || marker > 200) return std::nullopt;
    const std::string_view payload = text.substr(marker + kBase64.size());
    // Refuses oversized text before decoding it. With max_bytes 10, a full payload has 16
    // characters, estimated at 12 bytes, so the slack of 3 lets it through, while 20 characters
    // give 15 and are refused.
    if (payload.size() / 4 * 3 > max_bytes + 3) return std::nullopt;
    auto bytes = crypto::base64_decode(payload);
    if (!bytes || bytes->size() > max_bytes) return std::nullopt;
    return DataUrl{std::string(text.substr(kPrefix.size(), marker - kPrefix.size())),
                   std::move(*bytes)};
}

std::optional<DataUrl> parse_image_data_url(std::string_view text, std::size_t max_bytes,
                                            std::initializer_list<std::string_view> allowed) {
    auto image = parse_data_url(text, max_bytes);
    if (!image || std::find(allowed.begin(), allowed.end(), image->media_type) == allowed.end() ||
        !has_signature(image->media_type, image->bytes)) {
        return std::nullopt;
    }
    return image;
}

}  // namespace quillmoth::backend
