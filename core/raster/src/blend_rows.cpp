/*
 * Composites whole rows of premultiplied RGBA pixels, with the blend mode picked once per row
 * instead of once per pixel. The public functions look up a function instantiated for that mode in
 * a compile-time table. For the modes with a vector kernel, that function first handles groups of
 * four pixels and then finishes the remainder with the scalar blend_pixel. Rows come in three
 * kinds: a source row with one opacity, a single colour with optional coverage, and a source row
 * with per-pixel coverage.
 */
#include "blend_rows.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "blend_pixel.hpp"
#include "simd.hpp"

namespace quillmoth::raster::detail {
namespace {

inline Px load(const std::uint8_t* p) {
    return {p[0], p[1], p[2], p[3]};
}

// The cap matters when a channel exceeds its alpha: source-over of red 200 at alpha 100 onto
// opaque red 200 sums to 322, which would wrap in a byte.
inline void store(std::uint8_t* p, Px v) {
    p[0] = static_cast<std::uint8_t>(std::min(v.r, 255U));
    p[1] = static_cast<std::uint8_t>(std::min(v.g, 255U));
    p[2] = static_cast<std::uint8_t>(std::min(v.b, 255U));
    p[3] = static_cast<std::uint8_t>(std::min(v.a, 255U));
}

// Alpha is scaled along with the colours, which keeps the pixel premultiplied.
inline Px scale(Px s, std::uint32_t k) {
    return {div255(s.r * k), div255(s.g * k), div255(s.b * k), div255(s.a * k)};
}

// Vector kernels for the operators the painting tools use most; each handles whole groups of
// four pixels and returns how many it did, leaving the rest to the exact scalar loops (which
// compute the same values).
template <BlendMode M>
constexpr bool has_vector_kernel() {
    // Must agree with vector_blend, whose last branch treats whatever mode is left as
    // destination_out.
    return M == BlendMode::source_over || M == BlendMode::multiply ||
           M == BlendMode::destination_out;
}

template <BlendMode M>
inline simd::u16x8 vector_blend(simd::u16x8 s, simd::u16x8 d) {
    if constexpr (M == BlendMode::source_over) {
        return simd::over(s, d);
    } else if constexpr (M == BlendMode::multiply) {
        return simd::multiply(s, d);
    } else {
        // The product is at most 255 * 255 = 65025, so it fits a 16-bit lane.
        return simd::div255(d * (255 - simd::alphas(s)));
    }
}

// Returns the number of pixels done, a multiple of four: for a count of 10 it returns 8 and the
// caller blends the last 2.
template <BlendMode M>
int vector_row(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t alpha8, int count) {
    const simd::u16x8 k = simd::splat(static_cast<std::uint16_t>(alpha8));
    int i = 0;
    for (; i + 4 <= count; i += 4, dst += 16, src += 16) {
        const simd::u8x16 sv = simd::load(src);
        simd::u16x8 sl = simd::low(sv);
        simd::u16x8 sh = simd::high(sv);
        if (alpha8 != 255) {
            sl = simd::div255(sl * k);
            sh = simd::div255(sh * k);
        }
        const simd::u8x16 dv = simd::load(dst);
        simd::store(dst, simd::narrow(vector_blend<M>(sl, simd::low(dv)),
                                      vector_blend<M>(sh, simd::high(dv))));
    }
    return i;
}

template <BlendMode M>
int vector_color_row(std::uint8_t* dst, Rgba8 color, const std::uint8_t* coverage, int count) {
    // Two copies of the colour, because one 16-bit vector holds two pixels.
    const simd::u16x8 c{color.r, color.g, color.b, color.a, color.r, color.g, color.b, color.a};
    std::uint32_t four_full = 0;
    std::memset(&four_full, 0xff, sizeof four_full);
    int i = 0;
    for (; i + 4 <= count; i += 4, dst += 16) {
        const std::uint8_t* k = coverage + i;
        std::uint32_t word;
        // Reads four coverage bytes as one word, so a single comparison detects all-empty or
        // all-full. Both patterns look the same in either byte order.
        std::memcpy(&word, k, sizeof word);
        // Skipping is right only because a transparent source leaves the backdrop unchanged in all
        // three vector modes; a kernel for a mode without that property could not do this.
        if (word == 0) continue;
        // Full coverage with an opaque colour simply replaces the backdrop, so it need not be
        // read.
        if (M == BlendMode::source_over && word == four_full && color.a == 255) {
            const std::uint8_t px[16] = {color.r, color.g, color.b, color.a, color.r, color.g,
                                         color.b, color.a, color.r, color.g, color.b, color.a,
                                         color.r, color.g, color.b, color.a};
            std::memcpy(dst, px, sizeof px);
            continue;
        }
        // The low half takes coverage for pixels 0 and 1, the high half for pixels 2 and 3.
        const simd::u16x8 sl = word == four_full ? c : simd::div255(c * simd::spread(k));
        const simd::u16x8 sh = word == four_full ? c : simd::div255(c * simd::spread(k + 2));
        const simd::u8x16 dv = simd::load(dst);
        simd::store(dst, simd::narrow(vector_blend<M>(sl, simd::low(dv)),
                                      vector_blend<M>(sh, simd::high(dv))));
    }
    return i;
}

template <BlendMode M>
int vector_covered_row(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* coverage,
                       int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4, dst += 16, src += 16) {
        const simd::u8x16 sv = simd::load(src);
        const simd::u16x8 sl = simd::div255(simd::low(sv) * simd::spread(coverage + i));
        const simd::u16x8 sh = simd::div255(simd::high(sv) * simd::spread(coverage + i + 2));
        const simd::u8x16 dv = simd::load(dst);
        simd::store(dst, simd::narrow(vector_blend<M>(sl, simd::low(dv)),
                                      vector_blend<M>(sh, simd::high(dv))));
    }
    return i;
}

template <BlendMode M>
void row_impl(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t alpha8, int count) {
    if constexpr (has_vector_kernel<M>()) {
        const int done = vector_row<M>(dst, src, alpha8, count);
        // Pixels are four bytes wide, so the pointers advance four times as far as the count
        // shrinks.
        dst += 4 * done;
        src += 4 * done;
        count -= done;
    }
    for (int i = 0; i < count; ++i, dst += 4, src += 4) {
        Px s = load(src);
        if (alpha8 != 255) s = scale(s, alpha8);
        if constexpr (M == BlendMode::source_over) {
            // Shortcuts for source-over only: a transparent premultiplied source adds nothing, and
            // an opaque one hides the backdrop entirely.
            if (s.a == 0) continue;
            if (s.a == 255) {
                store(dst, s);
                continue;
            }
        }
        store(dst, blend_pixel<M>(s, load(dst)));
    }
}

template <BlendMode M>
void color_row_impl(std::uint8_t* dst, Rgba8 color, const std::uint8_t* coverage, int count) {
    if constexpr (has_vector_kernel<M>()) {
        // A null coverage means fully covered. The vector kernel reads coverage directly, so that
        // case goes to the scalar loop, which substitutes 255.
        if (coverage != nullptr) {
            const int done = vector_color_row<M>(dst, color, coverage, count);
            dst += 4 * done;
            coverage += done;
            count -= done;
        }
    }
    const Px c{color.r, color.g, color.b, color.a};
    for (int i = 0; i < count; ++i, dst += 4) {
        const std::uint32_t k = coverage != nullptr ? coverage[i] : 255U;
        // Zero coverage may be skipped only in modes that leave the backdrop alone there. In the
        // others the empty source must still be blended, as with source-in, where it clears the
        // pixel.
        if constexpr (!affects_outside_source(M)) {
            if (k == 0) continue;
        }
        const Px s = k == 255 ? c : scale(c, k);
        if constexpr (M == BlendMode::source_over) {
            if (s.a == 255) {
                store(dst, s);
                continue;
            }
        }
        store(dst, blend_pixel<M>(s, load(dst)));
    }
}

// Unlike color_row_impl this requires a coverage array, since there is no null case. Coverage
// scales the source before blending rather than mixing the blended result with the old backdrop;
// lerp_row does the latter.
template <BlendMode M>
void covered_row_impl(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* coverage,
                      int count) {
    if constexpr (has_vector_kernel<M>()) {
        const int done = vector_covered_row<M>(dst, src, coverage, count);
        dst += 4 * done;
        src += 4 * done;
        coverage += done;
        count -= done;
    }
    for (int i = 0; i < count; ++i, dst += 4, src += 4) {
        const std::uint32_t k = coverage[i];
        if constexpr (!affects_outside_source(M)) {
            if (k == 0) continue;
        }
        Px s = load(src);
        if (k != 255) s = scale(s, k);
        if constexpr (M == BlendMode::source_over) {
            if (s.a == 0) continue;
            if (s.a == 255) {
                store(dst, s);
                continue;
            }
        }
        store(dst, blend_pixel<M>(s, load(dst)));
    }
}

using RowFn = void (*)(std::uint8_t*, const std::uint8_t*, std::uint32_t, int);
using ColorRowFn = void (*)(std::uint8_t*, Rgba8, const std::uint8_t*, int);
using CoveredRowFn = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int);

template <std::size_t... I>
constexpr auto make_tables(std::index_sequence<I...>) {
    struct Tables {
        std::array<RowFn, sizeof...(I)> row;
        std::array<ColorRowFn, sizeof...(I)> color;
        std::array<CoveredRowFn, sizeof...(I)> covered;
    };
    return Tables{{&row_impl<static_cast<BlendMode>(I)>...},
                  {&color_row_impl<static_cast<BlendMode>(I)>...},
                  {&covered_row_impl<static_cast<BlendMode>(I)>...}};
}

constexpr auto kTables = make_tables(std::make_index_sequence<kBlendModeCount>{});

}  // namespace

void blend_row(BlendMode mode, std::uint8_t* dst, const std::uint8_t* src, std::uint32_t alpha8,
               int count) {
    if (count <= 0) return;
    // At full opacity copy is a plain move of bytes, and memmove also permits overlapping rows.
    // Lower opacity must take the table path, which scales the source first.
    if (mode == BlendMode::copy && alpha8 == 255) {
        std::memmove(dst, src, 4 * static_cast<std::size_t>(count));
        return;
    }
    kTables.row[static_cast<std::size_t>(mode)](dst, src, alpha8, count);
}

void blend_color_row(BlendMode mode, std::uint8_t* dst, Rgba8 color, const std::uint8_t* coverage,
                     int count) {
    if (count <= 0) return;
    kTables.color[static_cast<std::size_t>(mode)](dst, color, coverage, count);
}

void blend_covered_row(BlendMode mode, std::uint8_t* dst, const std::uint8_t* src,
                       const std::uint8_t* coverage, int count) {
    if (count <= 0) return;
    kTables.covered[static_cast<std::size_t>(mode)](dst, src, coverage, count);
}

// Handles pixels where the source is absent. Modes that reach outside the source clear them to
// transparent, while the rest leave the row untouched.
void blend_transparent_row(BlendMode mode, std::uint8_t* dst, int count) {
    if (count <= 0 || !affects_outside_source(mode)) return;
    std::memset(dst, 0, 4 * static_cast<std::size_t>(count));
}

// Mixes the row's earlier content back in by mask: 255 keeps dst, 0 restores before. With dst 200,
// before 100 and mask 51 the sum is 10200 + 20400 = 30600, giving 120. The two weights add up to
// 255, so the sum stays within the range div255 accepts.
void lerp_row(std::uint8_t* dst, const std::uint8_t* before, const std::uint8_t* mask, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t m = mask[i];
        if (m == 255) continue;
        for (int c = 0; c < 4; ++c) {
            const std::size_t j = 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(c);
            const std::uint32_t sum = dst[j] * m + before[j] * (255 - m);
            dst[j] = static_cast<std::uint8_t>(div255(sum));
        }
    }
}

}  // namespace quillmoth::raster::detail
