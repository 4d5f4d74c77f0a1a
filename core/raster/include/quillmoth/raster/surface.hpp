#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quillmoth/raster/byte_buffer.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::raster {

// How the colour channels of a pixel array relate to its alpha.
enum class AlphaForm { straight, premultiplied };

class ConstSurfaceView;

// A mutable window onto premultiplied RGBA8 pixels owned elsewhere (bytes R, G, B, A in memory,
// rows `stride` bytes apart). Cheap to copy; never outlives the pixels it looks at.
class SurfaceView {
  public:
    SurfaceView() = default;
    SurfaceView(std::uint8_t* data, int width, int height, std::ptrdiff_t stride)
        : data_(data), width_(width), height_(height), stride_(stride) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    std::uint8_t* row(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
    Rgba8 pixel(int x, int y) const {
        const std::uint8_t* p = row(y) + 4 * static_cast<std::ptrdiff_t>(x);
        return {p[0], p[1], p[2], p[3]};
    }
    void set_pixel(int x, int y, Rgba8 premultiplied) const {
        std::uint8_t* p = row(y) + 4 * static_cast<std::ptrdiff_t>(x);
        p[0] = premultiplied.r;
        p[1] = premultiplied.g;
        p[2] = premultiplied.b;
        p[3] = premultiplied.a;
    }

    // A view of the part of `rect` inside this view; its origin is rect's top-left corner.
    SurfaceView sub(PixelRect rect) const;

    // Sets every pixel to one premultiplied value (transparent by default).
    void fill(Rgba8 premultiplied = {}) const;

  private:
    std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

// A read-only window onto premultiplied RGBA8 pixels.
class ConstSurfaceView {
  public:
    ConstSurfaceView() = default;
    ConstSurfaceView(const std::uint8_t* data, int width, int height, std::ptrdiff_t stride)
        : data_(data), width_(width), height_(height), stride_(stride) {}
    ConstSurfaceView(const SurfaceView& v)  // NOLINT(google-explicit-constructor)
        : data_(v.row(0)), width_(v.width()), height_(v.height()), stride_(v.stride()) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    const std::uint8_t* row(int y) const {
        return data_ + static_cast<std::ptrdiff_t>(y) * stride_;
    }
    Rgba8 pixel(int x, int y) const {
        const std::uint8_t* p = row(y) + 4 * static_cast<std::ptrdiff_t>(x);
        return {p[0], p[1], p[2], p[3]};
    }
    ConstSurfaceView sub(PixelRect rect) const;

  private:
    const std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

// An owned, contiguous, premultiplied RGBA8 image (stride = 4 × width). A value type: copies
// copy the pixels, moves are cheap.
class Surface {
  public:
    Surface() = default;
    // A transparent surface; sizes below zero count as zero.
    Surface(int width, int height);
    Surface(int width, int height, Rgba8 premultiplied_fill);
    // Adopts pixels given in the stated form (4 × width × height bytes, else throws
    // std::invalid_argument).
    static Surface from_pixels(int width, int height, std::span<const std::uint8_t> pixels,
                               AlphaForm form);
    // A deep copy of what a view shows.
    static Surface copy_of(ConstSurfaceView source);
    // A surface whose pixels are undefined until written (for results about to be filled in
    // full, where clearing first would be wasted work).
    static Surface uninitialized(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return 4 * static_cast<std::ptrdiff_t>(width_); }
    PixelRect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    SurfaceView view() { return {pixels_.data(), width_, height_, stride()}; }
    ConstSurfaceView view() const { return {pixels_.data(), width_, height_, stride()}; }
    SurfaceView view(PixelRect rect) { return view().sub(rect); }
    ConstSurfaceView view(PixelRect rect) const { return view().sub(rect); }
    operator SurfaceView() { return view(); }             // NOLINT(google-explicit-constructor)
    operator ConstSurfaceView() const { return view(); }  // NOLINT(google-explicit-constructor)

    // The premultiplied bytes, row after row (for uploads and hashing).
    std::span<std::uint8_t> bytes() { return pixels_; }
    std::span<const std::uint8_t> bytes() const { return pixels_; }

    Rgba8 pixel(int x, int y) const { return view().pixel(x, y); }
    void set_pixel(int x, int y, Rgba8 premultiplied) { view().set_pixel(x, y, premultiplied); }
    void clear(Rgba8 premultiplied = {}) { view().fill(premultiplied); }

    friend bool operator==(const Surface&, const Surface&) = default;

  private:
    int width_ = 0;
    int height_ = 0;
    ByteBuffer pixels_;
};

// Copies `source` into `target` with its top-left corner at (x, y); parts outside are dropped.
void copy_pixels(ConstSurfaceView source, SurfaceView target, int x = 0, int y = 0);

// Reads a rectangle as tightly packed RGBA in the stated form; pixels outside the view read as
// transparent black (as a canvas's pixel read does).
std::vector<std::uint8_t> read_pixels(ConstSurfaceView source, PixelRect rect, AlphaForm form);

// Writes tightly packed RGBA pixels of `width` × `height` (in the stated form) with their
// top-left corner at (x, y), replacing what is there; parts outside the view are dropped.
// Throws std::invalid_argument when the byte count does not match.
void write_pixels(SurfaceView target, int x, int y, int width, int height,
                  std::span<const std::uint8_t> pixels, AlphaForm form);

// Converts packed RGBA pixels between the two forms in place.
void premultiply_pixels(std::span<std::uint8_t> rgba);
void unpremultiply_pixels(std::span<std::uint8_t> rgba);

}  // namespace quillmoth::raster
