/*
 * Recognises PNG and JPEG data by its leading bytes, decodes JPEG through stb_image and writes
 * JPEG through stb_image_write. decode_image picks the decoder, sending PNG data to decode_png and
 * JPEG data by way of decode_jpeg to decode_with_stb. Unknown or undecodable input yields nullopt
 * rather than an exception.
 */
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "quillmoth/raster/codec.hpp"
#include "stb_decode.hpp"

namespace quillmoth::raster {
namespace {

struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};

bool has_prefix(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const std::uint8_t b : prefix) {
        if (bytes[i++] != b) return false;
    }
    return true;
}

// stb calls this repeatedly with pieces of the file, so each piece is appended; context is the
// vector passed by encode_jpeg.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

int jpeg_quality_percent(double quality) {
    // Written as a negated range test so that NaN also falls back to the default. A quality of
    // 0.85 gives 85, and 0 is raised to 1.
    if (!(quality >= 0.0 && quality <= 1.0)) quality = kDefaultJpegQuality;
    return std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
}

}  // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return has_prefix(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
}

bool is_jpeg(std::span<const std::uint8_t> bytes) {
    return has_prefix(bytes, {0xff, 0xd8, 0xff});
}

std::optional<Surface> decode_jpeg(std::span<const std::uint8_t> bytes) {
    if (!is_jpeg(bytes)) return std::nullopt;
    return detail::decode_with_stb(bytes);
}

std::optional<Surface> decode_image(std::span<const std::uint8_t> bytes) {
    if (is_png(bytes)) return decode_png(bytes);
    if (is_jpeg(bytes)) return decode_jpeg(bytes);
    return std::nullopt;
}

std::vector<std::uint8_t> encode_jpeg(ConstSurfaceView image, double quality) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    // Premultiplied channels are exactly the colour over black.
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(image.width()) *
                                  static_cast<std::size_t>(image.height()));
    std::uint8_t* o = rgb.data();
    // Goes through row() because the encoder wants tightly packed rows, which a view need not
    // have.
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4, o += 3) {
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        }
    }
    stbi_write_jpg_to_func(append_bytes, &out, image.width(), image.height(), 3, rgb.data(),
                           jpeg_quality_percent(quality));
    return out;
}

namespace detail {

std::optional<Surface> decode_with_stb(std::span<const std::uint8_t> bytes) {
    // stb takes the length as an int, so larger inputs are refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    const auto length = static_cast<int>(bytes.size());
    // Reads only the header, so the size limit is checked before memory is allocated for the
    // pixels.
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        return std::nullopt;
    }
    if (!image_size_allowed(width, height)) return std::nullopt;
    // The final 4 asks for RGBA whatever the file holds. The unique_ptr frees the buffer on every
    // way out.
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    if (!pixels) return std::nullopt;
    const auto count = 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return Surface::from_pixels(width, height, {pixels.get(), count}, AlphaForm::straight);
}

}  // namespace detail

}  // namespace quillmoth::raster
