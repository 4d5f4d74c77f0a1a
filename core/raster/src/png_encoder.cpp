/*
 * Encodes a surface as an in-memory PNG: stb hands the encoded bytes to a callback, which appends
 * them to the result vector.
 */
#include <stb_image_write.h>

#include "quillmoth/raster/codec.hpp"

namespace quillmoth::raster {
namespace {

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<std::uint8_t> encode_png(ConstSurfaceView image) {
    // PNG stores colour unassociated with alpha, so premultiplied values would display too dark.
    const std::vector<std::uint8_t> straight =
        read_pixels(image, image.bounds(), AlphaForm::straight);
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(append_bytes, &out, image.width(), image.height(), 4, straight.data(),
                           4 * image.width());
    return out;
}

}  // namespace quillmoth::raster
