/*
 * Surfaces own tightly packed rows of four-byte premultiplied pixels, while views are strided
 * windows that own nothing. Straight alpha appears only where raw bytes enter or leave, and
 * convert_row does that conversion for whole buffers and single rows alike. The region functions
 * clip against the bounds first, then derive from the clipped rectangle where to start in the
 * unclipped buffer. Pixels off the surface are therefore skipped quietly, but a byte buffer of the
 * wrong size throws.
 */
#include "quillmoth/raster/surface.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillmoth::raster {
namespace {

// Negative sides count as zero. Widening each side before multiplying keeps the product out of int
// arithmetic.
std::size_t byte_count(int width, int height) {
    return 4 * static_cast<std::size_t>(std::max(width, 0)) *
           static_cast<std::size_t>(std::max(height, 0));
}

// `in` and `out` may be the same buffer: equal forms go through memmove, and otherwise each pixel
// is read whole into `p` before its bytes are overwritten.
void convert_row(const std::uint8_t* in, std::uint8_t* out, int count, AlphaForm from,
                 AlphaForm to) {
    const auto bytes = 4 * static_cast<std::size_t>(count);
    if (from == to) {
        std::memmove(out, in, bytes);
        return;
    }
    for (int i = 0; i < count; ++i, in += 4, out += 4) {
        const Rgba8 p{in[0], in[1], in[2], in[3]};
        const Rgba8 q = to == AlphaForm::premultiplied ? premultiply(p) : unpremultiply(p);
        out[0] = q.r;
        out[1] = q.g;
        out[2] = q.b;
        out[3] = q.a;
    }
}

}  // namespace

// The result can be smaller than `rect`, as it is cut to the bounds, and is a default view if
// nothing overlaps. It keeps the parent's stride, so its rows still step through the parent's
// memory.
SurfaceView SurfaceView::sub(PixelRect rect) const {
    const PixelRect r = intersect(rect, bounds());
    if (r.empty()) return {};
    return {row(r.y) + 4 * static_cast<std::ptrdiff_t>(r.x), r.width, r.height, stride_};
}

void SurfaceView::fill(Rgba8 premultiplied) const {
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* p = row(y);
        // Only the visible width is cleared, one row at a time, because the stride may span pixels
        // that belong to a parent surface outside this view.
        if (premultiplied == Rgba8{}) {
            std::memset(p, 0, 4 * static_cast<std::size_t>(width_));
            continue;
        }
        for (int x = 0; x < width_; ++x, p += 4) {
            p[0] = premultiplied.r;
            p[1] = premultiplied.g;
            p[2] = premultiplied.b;
            p[3] = premultiplied.a;
        }
    }
}

ConstSurfaceView ConstSurfaceView::sub(PixelRect rect) const {
    const PixelRect r = intersect(rect, bounds());
    if (r.empty()) return {};
    return {row(r.y) + 4 * static_cast<std::ptrdiff_t>(r.x), r.width, r.height, stride_};
}

Surface::Surface(int width, int height) : Surface(uninitialized(width, height)) {
    if (!pixels_.empty()) std::memset(pixels_.data(), 0, pixels_.size());  // no null pointer
}

// The caller must write all pixels before reading them, as the three users here do. If either side
// is zero or negative both become 0, so a 5 × 0 request yields a 0 × 0 surface.
Surface Surface::uninitialized(int width, int height) {
    Surface s;
    s.width_ = std::max(width, 0);
    s.height_ = std::max(height, 0);
    if (s.width_ == 0 || s.height_ == 0) s.width_ = s.height_ = 0;
    s.pixels_.resize(byte_count(s.width_, s.height_));
    return s;
}

Surface::Surface(int width, int height, Rgba8 premultiplied_fill) : Surface(width, height) {
    clear(premultiplied_fill);
}

Surface Surface::from_pixels(int width, int height, std::span<const std::uint8_t> pixels,
                             AlphaForm form) {
    Surface s = uninitialized(width, height);
    // Compared with the surface's own size, so clamped dimensions expect an empty span.
    if (pixels.size() != s.pixels_.size()) {
        throw std::invalid_argument("pixel data does not match the surface size");
    }
    convert_row(pixels.data(), s.pixels_.data(), s.width_ * s.height_, form,
                AlphaForm::premultiplied);
    return s;
}

Surface Surface::copy_of(ConstSurfaceView source) {
    Surface s = uninitialized(source.width(), source.height());
    copy_pixels(source, s.view());
    return s;
}

// `x` and `y` place the source's top left corner in the target and may be negative. With x = −2
// and a source 5 wide, dst.x is 0 and the copy starts at source column 0 − (−2) = 2, taking at
// most 3 pixels.
void copy_pixels(ConstSurfaceView source, SurfaceView target, int x, int y) {
    const PixelRect dst = intersect({x, y, source.width(), source.height()}, target.bounds());
    for (int row = 0; row < dst.height; ++row) {
        std::memmove(target.row(dst.y + row) + 4 * static_cast<std::ptrdiff_t>(dst.x),
                     source.row(dst.y + row - y) + 4 * static_cast<std::ptrdiff_t>(dst.x - x),
                     4 * static_cast<std::size_t>(dst.width));
    }
}

// The result has the full size of `rect`; parts outside the source stay transparent zeros. For the
// rect {−1, 0, 3, 1} the output stride is 12 bytes and the first source pixel lands at byte 4.
std::vector<std::uint8_t> read_pixels(ConstSurfaceView source, PixelRect rect, AlphaForm form) {
    std::vector<std::uint8_t> out(byte_count(rect.width, rect.height), 0);
    if (rect.empty()) return out;
    const PixelRect inside = intersect(rect, source.bounds());
    const auto out_stride = 4 * static_cast<std::size_t>(rect.width);
    for (int row = 0; row < inside.height; ++row) {
        const int y = inside.y + row;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y - rect.y) * out_stride +
                            4 * static_cast<std::size_t>(inside.x - rect.x);
        convert_row(source.row(y) + 4 * static_cast<std::ptrdiff_t>(inside.x), dst, inside.width,
                    AlphaForm::premultiplied, form);
    }
    return out;
}

void write_pixels(SurfaceView target, int x, int y, int width, int height,
                  std::span<const std::uint8_t> pixels, AlphaForm form) {
    // The buffer must describe the whole rectangle, including any part that falls off the target,
    // because `in_stride` steps by the unclipped width.
    if (pixels.size() != byte_count(width, height)) {
        throw std::invalid_argument("pixel data does not match the rectangle size");
    }
    const PixelRect inside = intersect({x, y, width, height}, target.bounds());
    const auto in_stride = 4 * static_cast<std::size_t>(width);
    for (int row = 0; row < inside.height; ++row) {
        const int ty = inside.y + row;
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(ty - y) * in_stride +
                                  4 * static_cast<std::size_t>(inside.x - x);
        convert_row(src, target.row(ty) + 4 * static_cast<std::ptrdiff_t>(inside.x), inside.width,
                    form, AlphaForm::premultiplied);
    }
}

void premultiply_pixels(std::span<std::uint8_t> rgba) {
    convert_row(rgba.data(), rgba.data(), static_cast<int>(rgba.size() / 4), AlphaForm::straight,
                AlphaForm::premultiplied);
}

void unpremultiply_pixels(std::span<std::uint8_t> rgba) {
    convert_row(rgba.data(), rgba.data(), static_cast<int>(rgba.size() / 4),
                AlphaForm::premultiplied, AlphaForm::straight);
}

}  // namespace quillmoth::raster
