#include "quillmoth/engine/bundled_image_decoder.hpp"

#include <cstring>
#include <memory>

#include "quillmoth/raster/data_url.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

namespace quillmoth::engine {

namespace {

std::optional<DecodedImage> decodeBytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels, 4),
        stbi_image_free);
    if (!pixels || width <= 0 || height <= 0) return std::nullopt;
    DecodedImage image{width, height, {}};
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    std::memcpy(image.rgba.data(), pixels.get(), image.rgba.size());
    return image;
}

}  // namespace

void BundledImageDecoder::decode(const std::string& dataUrl, Done done) {
    const auto parsed = raster::parse_data_url(dataUrl);
    done(parsed ? decodeBytes(parsed->bytes) : std::nullopt);
}

}  // namespace quillmoth::engine
