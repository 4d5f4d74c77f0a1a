#pragma once

// Pictures and errors crossing between the page and the brush bindings: straight RGBA images
// given as {width, height, pixels} objects, Uint8Array copies, and JavaScript errors.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillmoth/raster/surface.hpp"

namespace quillmoth::wasm {

[[noreturn]] inline void throwJsError(const std::string& message) {
    emscripten::val::global("Error").new_(message).throw_();
    __builtin_unreachable();
}

inline emscripten::val toUint8Array(const std::vector<std::uint8_t>& bytes) {
    return emscripten::val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), bytes.data()))
        .call<emscripten::val>("slice");
}

inline std::vector<std::uint8_t> fromUint8Array(const emscripten::val& array) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// A picture from the page; none for null or undefined. Sides beyond 8192 pixels are refused.
inline std::optional<raster::Surface> surfaceFrom(const emscripten::val& image) {
    if (image.isNull() || image.isUndefined()) return std::nullopt;
    const int w = image["width"].as<int>();
    const int h = image["height"].as<int>();
    if (w < 1 || h < 1 || w > 8192 || h > 8192) throwJsError("image size out of range");
    const auto pixels = fromUint8Array(image["pixels"]);
    try {
        return raster::Surface::from_pixels(w, h, pixels, raster::AlphaForm::straight);
    } catch (const std::exception& e) {
        throwJsError(e.what());
    }
}

}  // namespace quillmoth::wasm
