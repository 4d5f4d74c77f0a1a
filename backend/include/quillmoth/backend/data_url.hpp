#pragma once

#include <initializer_list>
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

// The raster image types the backend stores and serves: each named type must match the file's own
// signature, so a script or markup file cannot pass for an image.
inline constexpr std::string_view kPng = "image/png";
inline constexpr std::string_view kJpeg = "image/jpeg";
inline constexpr std::string_view kWebp = "image/webp";
inline constexpr std::string_view kGif = "image/gif";

// Reads an image data URL whose media type is one of `allowed` and whose bytes are that type.
std::optional<DataUrl> parse_image_data_url(std::string_view text, std::size_t max_bytes,
                                            std::initializer_list<std::string_view> allowed);

}  // namespace quillmoth::backend
