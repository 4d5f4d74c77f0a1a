// PNG files from outside: the decoder must refuse damaged or oversized ones without crashing or
// taking more memory than the image limit allows, and what it accepts must encode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quillmoth/raster/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = quillmoth::raster::decode_png(std::span<const std::uint8_t>(data, size));
    if (!image) return 0;
    if (!quillmoth::raster::image_size_allowed(image->width(), image->height())) std::abort();
    const auto encoded = quillmoth::raster::encode_png(*image);
    const auto back = quillmoth::raster::decode_png(encoded);
    if (!back || back->width() != image->width() || back->height() != image->height()) std::abort();
    return 0;
}
