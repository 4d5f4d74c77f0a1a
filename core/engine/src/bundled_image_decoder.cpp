/*
 * Turns an image data URL into RGBA pixels in memory. The URL is parsed to bytes, the bytes are
 * decoded, and the callback gets the picture or nothing before decode returns.
 */
#include "quillmoth/engine/bundled_image_decoder.hpp"

#include <cstring>
#include <memory>

#include "quillmoth/raster/codec.hpp"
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
    // The library takes the length as an int, so larger buffers are refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    const auto length = static_cast<int>(bytes.size());
    // The size from the header first, so that no pixel memory is taken for a refused image.
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0 ||
        !raster::image_size_allowed(width, height)) {
        return std::nullopt;
    }
    // The 4 asks for RGBA output whatever the file stores; channels still receives the file's own
    // count.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4),
        stbi_image_free);
    // The full decode writes width and height again, and these values size the copy below.
    if (!pixels || !raster::image_size_allowed(width, height)) return std::nullopt;
    DecodedImage image{width, height, {}};
    // Widening width first keeps the product out of int: 30000 × 30000 × 4 is 3,600,000,000.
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
