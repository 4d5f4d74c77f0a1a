// PNG encoding and decoding of a 3840 × 2160 layer against libpng at its default settings: a
// mostly transparent layer with painted strokes, and a layer of opaque noise.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "peer_ratio.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/codec.hpp"

namespace {

using namespace quillmoth::raster;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Everything is computed from the loop index, so each run encodes the same picture and the file
// sizes can be compared between runs.
Surface painted_layer() {
    Surface s(kWidth, kHeight);
    Canvas c(s.view());
    for (int i = 0; i < 40; ++i) {
        Path p;
        // The multiplication and remainder scatter the strokes over the layer: i = 9 gives 3411 %
        // 3400 = 11, so that stroke starts at x = 211.
        const double x = 200 + (i * 379) % 3400;
        const double y = 150 + (i * 211) % 1800;
        p.move_to(x, y).quad_to({x + 300, y - 200 + (i % 5) * 80}, {x + 520, y + 90});
        // Stays within 40 to 239, so 255 - shade cannot go below zero. The alpha below stays
        // within 120 to 255 for the same reason: the remainder is at most 135.
        const auto shade = static_cast<std::uint8_t>(40 + (i * 23) % 200);
        c.stroke(p, {6.0 + (i % 7) * 9, LineCap::round, LineJoin::round},
                 Paint::solid(Rgba8{shade, static_cast<std::uint8_t>(255 - shade), 90,
                                    static_cast<std::uint8_t>(120 + (i * 37) % 136)}));
    }
    for (int i = 0; i < 8; ++i) {
        Path disc;
        disc.circle({400.0 + i * 420, 1200.0 + (i % 3) * 200}, 60.0 + i * 15);
        // The gradient repeats the disc's centre and radius, so its alpha runs from 255 in the
        // middle to 60 exactly at the rim. Change both together.
        c.fill(disc, Paint::radial({{400.0 + i * 420, 1200.0 + (i % 3) * 200},
                                    0,
                                    60.0 + i * 15,
                                    {{0, {250, 200, 40, 255}}, {1, {200, 40, 20, 60}}}}));
    }
    return s;
}

// A linear congruential generator with a fixed seed fills the layer. Its unsigned arithmetic wraps
// modulo 2^32, so the bytes are the same on each run.
Surface noise_layer() {
    Surface s(kWidth, kHeight);
    std::uint32_t x = 12345;
    auto bytes = s.bytes();
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        x = x * 1664525U + 1013904223U;
        // The lowest eight bits are left out: in a generator with a power-of-two modulus they
        // repeat after short periods, which a compressor could exploit.
        bytes[i] = static_cast<std::uint8_t>(x >> 24);
        bytes[i + 1] = static_cast<std::uint8_t>(x >> 16);
        bytes[i + 2] = static_cast<std::uint8_t>(x >> 8);
        // Full alpha makes the premultiplied and straight forms of a pixel equal, so the random
        // colour bytes are valid as they are.
        bytes[i + 3] = 255;
    }
    return s;
}

// Each layer is built on the first call and kept until the program ends, so callers may hold the
// reference. Calling this before a timed loop keeps the construction out of the measurement.
const Surface& layer(int which) {
    static const Surface painted = painted_layer();
    static const Surface noise = noise_layer();
    return which == 0 ? painted : noise;
}

// Expects straight-alpha RGBA with exactly kWidth × kHeight × 4 bytes and no row padding, since
// the size is taken from the constants and not from the vector.
std::vector<std::uint8_t> libpng_encode(const std::vector<std::uint8_t>& straight) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where it becomes an exception. The jump point
    // has to be set before the calls below.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The I/O pointer is the address of out given above. The lambda captures nothing
            // because libpng takes a plain function pointer.
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        // The row offset is computed as size_t; row 1 starts at byte 3840 × 4 = 15360.
        png_write_row(png, straight.data() + static_cast<std::size_t>(y) * kWidth * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The read position libpng's callback keeps between calls: pos is the next unread byte. The file
// is borrowed and must outlive the decoding.
struct Reader {
    const std::vector<std::uint8_t>* data;
    std::size_t pos;
};

// Requests no format conversion and reserves four bytes a pixel, so it is for 8-bit RGBA files
// without interlacing, as libpng_encode writes them.
std::vector<std::uint8_t> libpng_decode(const std::vector<std::uint8_t>& file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
    Reader reader{&file, 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::memcpy(out, r->data->data() + r->pos, n);
        r->pos += n;
    });
    png_read_info(png, info);
    const auto w = png_get_image_width(png, info);
    const auto h = png_get_image_height(png, info);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + y * w * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// PNG stores colours not multiplied by alpha, so libpng needs this form and not the surface's own
// bytes.
std::vector<std::uint8_t> straight_pixels(const Surface& s) {
    return read_pixels(s.view(), s.bounds(), AlphaForm::straight);
}

void ours_encode(benchmark::State& state) {
    // encode_png gets the surface itself, so all its work on the pixels is timed. The libpng
    // benchmark prepares its straight pixels before the loop.
    const Surface& s = layer(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = encode_png(s.view());
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    // The size of the last file, shown as an extra column so that speed can be weighed against
    // compression.
    state.counters["bytes"] = static_cast<double>(size);
}

void libpng_encode_bench(benchmark::State& state) {
    const auto straight = straight_pixels(layer(static_cast<int>(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = libpng_encode(straight);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// Both decoders read these same files, so neither gains from how its own encoder compresses. Each
// file is made once, outside the timed loops.
const std::vector<std::uint8_t>& libpng_file(int which) {
    static const auto painted = libpng_encode(straight_pixels(layer(0)));
    static const auto noise = libpng_encode(straight_pixels(layer(1)));
    return which == 0 ? painted : noise;
}

void ours_decode(benchmark::State& state) {
    const auto& file = libpng_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto s = decode_png(file);
        if (!s) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s->bytes().data());
    }
}

void libpng_decode_bench(benchmark::State& state) {
    const auto& file = libpng_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto pixels = libpng_decode(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The part before the first slash names the library and the rest is the case: "quillmoth/encode/0"
// and "libpng/encode/0" are paired as "encode/0" by print_ratios.
BENCHMARK(ours_encode)->Name("quillmoth/encode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(libpng_encode_bench)
    ->Name("libpng/encode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ours_decode)->Name("quillmoth/decode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(libpng_decode_bench)
    ->Name("libpng/decode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void report_sizes() {
    const char* names[] = {"painted layer", "noise layer"};
    std::printf("\nSizes (/0 painted layer, /1 noise layer):\n");
    for (int which = 0; which < 2; ++which) {
        const std::size_t ours = encode_png(layer(which).view()).size();
        const std::size_t theirs = libpng_file(which).size();
        // The decoders must agree with each other, too.
        const auto mine = decode_png(libpng_file(which));
        // A failed decode counts as a difference. Otherwise the surface is read back as straight
        // alpha and must equal, byte for byte, the pixels libpng was given.
        const bool same = mine && read_pixels(mine->view(), mine->bounds(), AlphaForm::straight) ==
                                      straight_pixels(layer(which));
        std::printf("%-16s quillmoth %10zu bytes, libpng %10zu bytes, size ratio %.3f%s\n",
                    names[which], ours, theirs,
                    static_cast<double>(ours) / static_cast<double>(theirs),
                    same ? "" : "  (DECODED PIXELS DIFFER)");
    }
}

}  // namespace

int main(int argc, char** argv) {
    quillmoth::raster::bench::PeerRatioReporter reporter;
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    // The ratios come from times collected during run_all, so this has to follow it.
    reporter.print_ratios("quillmoth", "libpng");
    report_sizes();
    return 0;
}
