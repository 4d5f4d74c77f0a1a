// The raster facility's part of the page's view of the drawing core: PNG and JPEG coding of
// pixel rectangles, and the reference drawing that proves the two builds agree.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/reference_scene.hpp"

namespace {

using emscripten::val;
namespace raster = quillmoth::raster;

val to_uint8_array(const std::vector<std::uint8_t>& bytes) {
    // A copy that outlives the vector and any growth of wasm memory.
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), bytes.data()))
        .call<val>("slice");
}

std::vector<std::uint8_t> from_uint8_array(const val& array) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

raster::Surface surface_from_straight(int width, int height, const val& rgba) {
    const auto pixels = from_uint8_array(rgba);
    return raster::Surface::from_pixels(width, height, pixels, raster::AlphaForm::straight);
}

val encode_png_straight(int width, int height, const val& rgba) {
    return to_uint8_array(raster::encode_png(surface_from_straight(width, height, rgba)));
}

val encode_jpeg_straight(int width, int height, const val& rgba, double quality) {
    return to_uint8_array(raster::encode_jpeg(surface_from_straight(width, height, rgba), quality));
}

// {width, height, pixels (straight RGBA)} or null when the bytes are not a PNG or JPEG image.
val decode_image_straight(const val& bytes) {
    const auto surface = raster::decode_image(from_uint8_array(bytes));
    if (!surface) return val::null();
    val out = val::object();
    out.set("width", surface->width());
    out.set("height", surface->height());
    out.set("pixels", to_uint8_array(raster::read_pixels(surface->view(), surface->bounds(),
                                                         raster::AlphaForm::straight)));
    return out;
}

val reference_scene_png() {
    return to_uint8_array(raster::reference_scene_png());
}
val reference_scene_jpeg() {
    return to_uint8_array(raster::reference_scene_jpeg());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmoth_raster) {
    emscripten::function("rasterEncodePng", &encode_png_straight);
    emscripten::function("rasterEncodeJpeg", &encode_jpeg_straight);
    emscripten::function("rasterDecodeImage", &decode_image_straight);
    emscripten::function("rasterReferenceScenePng", &reference_scene_png);
    emscripten::function("rasterReferenceSceneJpeg", &reference_scene_jpeg);
}
