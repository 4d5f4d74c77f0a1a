#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend {

struct DataUrl {
    std::string media_type;
    std::string bytes;
};

// Reads "data:<type>;base64,<data>"; none for anything else or when larger than max_bytes.
std::optional<DataUrl> parse_data_url(std::string_view text, std::size_t max_bytes);

}  // namespace quillmoth::backend
