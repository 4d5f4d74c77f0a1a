/*
 * Converts rows of RGBA bytes between straight and premultiplied colour. Premultiplying handles
 * four pixels at a time with vector arithmetic and finishes the rest one by one; the reverse looks
 * colours up in a table indexed by alpha and channel.
 */
#include "pixel_convert.hpp"

#include <array>
#include <cstring>

#include "quillmoth/raster/pixel.hpp"
#include "simd.hpp"

namespace quillmoth::raster::detail {
namespace {

// The straight value of channel c at alpha a is table[a * 256 + c]. Built once, on first use
// (too many steps for a compile-time constant in every compiler).
const std::array<std::uint8_t, 65536>& unpremultiply_table() {
    static const std::array<std::uint8_t, 65536> table = [] {
        std::array<std::uint8_t, 65536> t{};
        // Starting at alpha 1 leaves the first 256 entries zero, so fully transparent pixels come
        // out with zero colour.
        for (std::uint32_t a = 1; a < 256; ++a) {
            for (std::uint32_t c = 0; c < 256; ++c) {
                t[a * 256 + c] = unpremultiply(Rgba8{static_cast<std::uint8_t>(c), 0, 0,
                                                     static_cast<std::uint8_t>(a)})
                                     .r;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Working in place is possible because each group of pixels is read completely before its result
// is stored.
void premultiply_row(std::uint8_t* rgba, int count) {
    premultiply_row(rgba, rgba, count);
}

void premultiply_row(const std::uint8_t* straight, std::uint8_t* rgba, int count) {
    int i = 0;
    const simd::u16x8 keep_alpha{0, 0, 0, 0xffff, 0, 0, 0, 0xffff};
    for (; i + 4 <= count; i += 4) {
        std::uint8_t* p = rgba + 4 * i;
        const simd::u8x16 v = simd::load(straight + 4 * i);
        const simd::u16x8 lo = simd::low(v);
        const simd::u16x8 hi = simd::high(v);
        // Colour lanes become c·a/255; alpha lanes stay (a·255/255 = a).
        const simd::u16x8 alo = simd::alphas(lo);
        const simd::u16x8 ahi = simd::alphas(hi);
        // The multiplier holds the pixel's alpha in the three colour lanes and 255 in the alpha
        // lane: for alpha 128 it is 128, 128, 128, 255.
        const simd::u16x8 plo = simd::div255(lo * ((alo & ~keep_alpha) | (keep_alpha & 255)));
        const simd::u16x8 phi = simd::div255(hi * ((ahi & ~keep_alpha) | (keep_alpha & 255)));
        simd::store(p, simd::narrow(plo, phi));
    }
    for (; i < count; ++i) {
        const std::uint8_t* s = straight + 4 * i;
        std::uint8_t* p = rgba + 4 * i;
        const Rgba8 q = premultiply({s[0], s[1], s[2], s[3]});
        p[0] = q.r;
        p[1] = q.g;
        p[2] = q.b;
        p[3] = q.a;
    }
}

void unpremultiply_row(const std::uint8_t* in, std::uint8_t* out, int count) {
    const auto& table = unpremultiply_table();
    for (int i = 0; i < count; ++i, in += 4, out += 4) {
        const std::uint32_t a = in[3];
        // Opaque pixels have the same bytes in both forms, so they skip the table.
        if (a == 255) {
            std::memcpy(out, in, 4);
            continue;
        }
        // Selects the 256 entries for this alpha: alpha 128 and channel 64 read entry 32832.
        const std::size_t base = a * 256;
        out[0] = table[base + in[0]];
        out[1] = table[base + in[1]];
        out[2] = table[base + in[2]];
        out[3] = static_cast<std::uint8_t>(a);
    }
}

}  // namespace quillmoth::raster::detail
