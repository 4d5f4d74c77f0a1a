#include "quillmoth/backend/data_url.hpp"

#include "quillmoth/backend/crypto.hpp"

namespace quillmoth::backend {

std::optional<DataUrl> parse_data_url(std::string_view text, std::size_t max_bytes) {
    constexpr std::string_view kPrefix = "data:";
    constexpr std::string_view kBase64 = ";base64,";
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::size_t marker = text.find(kBase64);
    if (marker == std::string_view::npos || marker > 200) return std::nullopt;
    const std::string_view payload = text.substr(marker + kBase64.size());
    if (payload.size() / 4 * 3 > max_bytes + 3) return std::nullopt;
    auto bytes = crypto::base64_decode(payload);
    if (!bytes || bytes->size() > max_bytes) return std::nullopt;
    return DataUrl{std::string(text.substr(kPrefix.size(), marker - kPrefix.size())),
                   std::move(*bytes)};
}

}  // namespace quillmoth::backend
