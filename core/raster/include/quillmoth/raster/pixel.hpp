#pragma once

#include <cstdint>

namespace quillmoth::raster {

// An opaque colour as the engine takes it: three integers 0 to 255.
struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Rgb8, Rgb8) = default;
};

// One pixel, either straight or premultiplied; which one is told by the function that made it.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

// Rounded x * a / 255, exact for every 8-bit pair.
constexpr std::uint8_t mul_div_255(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

constexpr Rgba8 premultiply(Rgba8 straight) {
    return {mul_div_255(straight.r, straight.a), mul_div_255(straight.g, straight.a),
            mul_div_255(straight.b, straight.a), straight.a};
}

// Transparent pixels carry no colour; they come back as transparent black.
constexpr Rgba8 unpremultiply(Rgba8 premultiplied) {
    const std::uint32_t a = premultiplied.a;
    if (a == 0) return {};
    const auto channel = [a](std::uint32_t c) {
        const std::uint32_t v = (c * 255 + a / 2) / a;
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    return {channel(premultiplied.r), channel(premultiplied.g), channel(premultiplied.b),
            premultiplied.a};
}

}  // namespace quillmoth::raster
