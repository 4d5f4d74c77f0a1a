/*
 * Turns WebP and TIFF bytes held in memory into premultiplied surfaces. Each decoder checks the
 * signature, then has the image's dimensions approved before it allocates pixels, and finally
 * hands the decoded bytes to Surface::from_pixels with the alpha form its library produces.
 * libtiff expects a file, so MemoryFile and a set of callbacks play that part. Failure in one of
 * the libraries' steps gives nullopt.
 */
#include "quillmoth/raster/native_codecs.hpp"

#include <tiffio.h>
#include <webp/decode.h>

#include <cstring>
#include <memory>
#include <vector>

#include "quillmoth/raster/codec.hpp"

namespace quillmoth::raster {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix,
                 std::size_t at = 0) {
    // The length test comes first so that memcmp stays inside the span; input that is too short is
    // simply no match.
    return bytes.size() >= at + prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

bool is_webp(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kRiff[] = {'R', 'I', 'F', 'F'};
    static constexpr std::uint8_t kWebp[] = {'W', 'E', 'B', 'P'};
    // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so the second tag is
    // compared at offset 8.
    return starts_with(bytes, kRiff) && starts_with(bytes, kWebp, 8);
}

bool is_tiff(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kLittle[] = {'I', 'I', 42, 0};
    static constexpr std::uint8_t kBig[] = {'M', 'M', 0, 42};
    return starts_with(bytes, kLittle) || starts_with(bytes, kBig);
}

// libtiff reads through these callbacks from memory.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    toff_t position = 0;
};

tsize_t read_proc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(handle);
    if (size <= 0 || f->position >= f->bytes.size()) return 0;
    // With 10 bytes and position 8, a request for 4 copies 2 and moves to 10; the next read
    // returns 0, the end of the file.
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), f->bytes.size() - f->position);
    std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    return static_cast<tsize_t>(n);
}

tsize_t write_proc(thandle_t, tdata_t, tsize_t) {
    return 0;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = f->position;
    if (whence == SEEK_END) base = f->bytes.size();
    // A position past the end is kept as it is; read_proc then returns 0.
    f->position = base + offset;
    return f->position;
}

int close_proc(thandle_t) {
    return 0;
}
toff_t size_proc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}
// Zero tells libtiff that nothing was mapped, so it falls back on read_proc.
int map_proc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void unmap_proc(thandle_t, tdata_t, toff_t) {}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

std::optional<Surface> decode_webp(std::span<const std::uint8_t> bytes) {
    if (!is_webp(bytes)) return std::nullopt;
    int width = 0;
    int height = 0;
    // Only the header is read here, so a refused size costs no pixel buffer.
    if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0) return std::nullopt;
    if (!image_size_allowed(width, height)) return std::nullopt;
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height));
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.data(), pixels.size(), 4 * width) ==
        nullptr) {
        return std::nullopt;
    }
    return Surface::from_pixels(width, height, pixels, AlphaForm::straight);
}

std::optional<Surface> decode_tiff(std::span<const std::uint8_t> bytes) {
    if (!is_tiff(bytes)) return std::nullopt;
    // Must outlive the TIFF handle below, whose callbacks hold its address until TIFFClose.
    MemoryFile file{bytes, 0};
    // libtiff reports problems through handlers; a decoder of user files stays quiet.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpen("image", "rm", &file, read_proc,
                                                               write_proc, seek_proc, close_proc,
                                                               size_proc, map_proc, unmap_proc));
    if (!tiff) return std::nullopt;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (!image_size_allowed(width, height)) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // libtiff's plain RGBA read puts the bottom row first; asking for top-left gives the row order
    // a Surface uses.
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                  0) == 0) {
        return std::nullopt;
    }
    // Packed A, B, G, R from high to low byte, colour already multiplied by alpha.
    std::vector<std::uint8_t> pixels(4 * raster.size());
    for (std::size_t i = 0; i < raster.size(); ++i) {
        const std::uint32_t p = raster[i];
        // For p = 0x80402010 the bytes written are 16, 32, 64, 128, whatever the machine's byte
        // order.
        pixels[4 * i] = static_cast<std::uint8_t>(TIFFGetR(p));
        pixels[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
        pixels[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
        pixels[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
    }
    return Surface::from_pixels(static_cast<int>(width), static_cast<int>(height), pixels,
                                AlphaForm::premultiplied);
}

std::optional<Surface> decode_any_image(std::span<const std::uint8_t> bytes) {
    // The signature settles the decoder: a damaged WebP gives nullopt and is not tried as another
    // format.
    if (is_webp(bytes)) return decode_webp(bytes);
    if (is_tiff(bytes)) return decode_tiff(bytes);
    return decode_image(bytes);
}

}  // namespace quillmoth::raster
