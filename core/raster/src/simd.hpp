#pragma once

// Four premultiplied RGBA8 pixels at a time as two vectors of eight 16-bit lanes, with the GNU
// vector extensions that both g++ (SSE2) and Emscripten's clang (wasm SIMD128) lower to native
// vector code. Integer only, so both builds compute identical bytes.
#include <cstdint>
#include <cstring>

namespace quillmoth::raster::detail::simd {

typedef std::uint8_t u8x16 __attribute__((vector_size(16)));
typedef std::uint16_t u16x8 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));
typedef std::int32_t i32x4 __attribute__((vector_size(16)));

inline u8x16 load(const std::uint8_t* p) {
    u8x16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint8_t* p, u8x16 v) {
    std::memcpy(p, &v, sizeof v);
}

inline constexpr u16x8 splat_257() {
    return u16x8{257, 257, 257, 257, 257, 257, 257, 257};
}

// Bytes interleaved with zeros are the 16-bit lanes (little-endian in both targets).
inline u16x8 low(u8x16 v) {
    const u8x16 zero{};
    return (u16x8)__builtin_shufflevector(v, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                          7, 23);
}

inline u16x8 high(u8x16 v) {
    const u8x16 zero{};
    return (u16x8)__builtin_shufflevector(v, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14,
                                          30, 15, 31);
}

// Lanes must hold values up to 255: the low byte of each lane.
inline u8x16 narrow(u16x8 lo, u16x8 hi) {
    return __builtin_shufflevector((u8x16)lo, (u8x16)hi, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22,
                                   24, 26, 28, 30);
}

// round(v / 255) for v <= 65280. (t·257) >> 16 equals (t + (t >> 8)) >> 8 for every t in that
// range; SSE2 has the high half of a 16-bit product in one instruction.
inline u16x8 div255(u16x8 v) {
    v += 128;
#if defined(__SSE2__) && !defined(__clang__)
    typedef short v8hi __attribute__((vector_size(16)));
    return (u16x8)__builtin_ia32_pmulhuw128((v8hi)v, (v8hi)splat_257());
#else
    return (v + (v >> 8)) >> 8;
#endif
}

// Each pixel's alpha in all four of its lanes.
inline u16x8 alphas(u16x8 v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}

// Coverage bytes c[0], c[1] spread over the lanes of two pixels.
inline u16x8 spread(const std::uint8_t* c) {
    const std::uint16_t a = c[0];
    const std::uint16_t b = c[1];
    return u16x8{a, a, a, a, b, b, b, b};
}

inline u16x8 splat(std::uint16_t v) {
    return u16x8{v, v, v, v, v, v, v, v};
}

inline u16x8 min(u16x8 a, u16x8 b) {
    return a < b ? a : b;
}

// Source over destination.
inline u16x8 over(u16x8 s, u16x8 d) {
    return s + div255(d * (255 - alphas(s)));
}

// The W3C multiply blend with source-over compositing, alpha lane included (where the same
// expression gives the union alpha).
inline u16x8 multiply(u16x8 s, u16x8 d) {
    const u16x8 sum = s * (255 - alphas(d)) + d * (255 - alphas(s)) + s * d;
    const u16x8 out = div255(sum);
    return min(out, alphas(out));
}

}  // namespace quillmoth::raster::detail::simd
