// The PNG path against the reference libraries: our deflate streams must inflate with zlib and
// zlib's with ours; our PNG files must read back in libpng, and libpng's files in our reader.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "../src/deflate.hpp"
#include "quillmoth/raster/codec.hpp"

namespace quillmoth::raster {
namespace {

// A linear congruential generator with a fixed seed, so a failure repeats exactly. The top byte is
// used because the low bits of such a generator repeat after short periods.
std::vector<std::uint8_t> pseudo_random(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return v;
}

// Covers the shapes a compressor treats differently: nothing at all, a single byte, noise without
// useful matches, one very long run, short repeating patterns, and blocks that switch between
// noise and repetition.
std::vector<std::vector<std::uint8_t>> sample_inputs() {
    std::vector<std::vector<std::uint8_t>> inputs;
    inputs.emplace_back();
    inputs.push_back({42});
    inputs.push_back(pseudo_random(200'000, 7));
    inputs.emplace_back(1'000'000, 0);
    std::vector<std::uint8_t> periodic;
    // The period grows from 3 to 7 as i / 60'000 goes from 0 to 4, so the index stays at or below
    // 6, the last letter, and never reaches the terminator.
    for (int i = 0; i < 300'000; ++i)
        periodic.push_back(static_cast<std::uint8_t>("abcdefg"[i % (3 + i / 60'000)]));
    inputs.push_back(periodic);
    std::vector<std::uint8_t> mixed = pseudo_random(150'000, 9);
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        // Even blocks of 5000 bytes cycle through 0 to 10 and odd ones stay noise, so the
        // statistics change repeatedly within one stream.
        if ((i / 5000) % 2 == 0) mixed[i] = static_cast<std::uint8_t>(i % 11);  // runs of matches
    }
    inputs.push_back(mixed);
    return inputs;
}

// The spare byte gives empty input a real buffer and exposes a stream that is one byte too long:
// the result then has size + 1 bytes and fails the caller's comparison. Anything longer does not
// fit, so zlib reports an error and this throws.
std::vector<std::uint8_t> zlib_inflate(const std::vector<std::uint8_t>& stream, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    uLongf length = out.size();
    if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK) {
        throw std::runtime_error("zlib could not inflate the stream");
    }
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> zlib_deflate(const std::vector<std::uint8_t>& data, int level,
                                       int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    // The single Z_FINISH call below must be able to write the whole stream, so the buffer is
    // sized from zlib's own upper bound. That bound depends on the level and strategy, hence the
    // call after deflateInit2.
    std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out has to be read before deflateEnd, while the stream state is still in use.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Checks each stream twice, with zlib and with our own reader, so an error shared by our writer
// and reader cannot hide.
TEST(Deflate, OurStreamsInflateInZlib) {
    for (const auto& input : sample_inputs()) {
        const auto stream = detail::zlib_compress(input);
        EXPECT_EQ(zlib_inflate(stream, input.size()), input) << "input of " << input.size();
        const auto ours = detail::zlib_decompress(stream, input.size());
        ASSERT_TRUE(ours.has_value());
        EXPECT_TRUE(std::equal(ours->begin(), ours->end(), input.begin(), input.end()));
    }
    // Data that does not compress costs at most a few bytes per 64 KiB more than it is.
    const auto noise = pseudo_random(1 << 20, 3);
    // The allowance is 104 + 64 = 168 bytes. Stored blocks hold up to 65,535 bytes and cost about
    // 5 bytes each, so 1 MiB needs 17 of them, about 85 bytes, plus 6 for the zlib header and
    // checksum.
    EXPECT_LT(detail::zlib_compress(noise).size(), noise.size() + noise.size() / 10'000 + 64);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    // A match covers at most 258 bytes, so this takes about 4065 matches. With the fixed Huffman
    // codes each costs 13 bits, some 6600 bytes in total, so staying under the limit requires
    // codes fitted to the data.
    EXPECT_LT(detail::zlib_compress(zeros).size(), 5000U);
}

TEST(Deflate, ZlibStreamsInflateHereAtEveryLevelAndStrategy) {
    for (const auto& input : sample_inputs()) {
        for (const int level : {0, 1, 6, 9}) {
            // Together with the levels these steer zlib towards every block type: level 0 stores
            // the bytes, Z_FIXED rules out dynamic codes, Z_HUFFMAN_ONLY emits no matches, and
            // Z_RLE limits matches to distance one.
            for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
                const auto stream = zlib_deflate(input, level, strategy);
                const auto ours = detail::zlib_decompress(stream, input.size());
                ASSERT_TRUE(ours.has_value()) << "level " << level << " strategy " << strategy;
                ASSERT_TRUE(std::equal(ours->begin(), ours->end(), input.begin(), input.end()));
            }
        }
    }
}

TEST(Deflate, StreamsReadInSmallPiecesThroughTheSlidingWindow) {
    for (const auto& input : sample_inputs()) {
        const auto stream = zlib_deflate(input, 6, Z_DEFAULT_STRATEGY);
        detail::InflateStream inflate(stream, 4096);
        std::vector<std::uint8_t> got;
        // The last piece is shorter when 777 does not divide the size: 200,000 bytes end with a
        // piece of 311. Empty input skips the loop, and finish must still succeed on it.
        for (std::size_t at = 0; at < input.size(); at += 777) {
            const std::size_t n = std::min<std::size_t>(777, input.size() - at);
            const auto piece = inflate.read(n);
            ASSERT_EQ(piece.size(), n);
            got.insert(got.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(got, input);
        EXPECT_TRUE(inflate.finish());
    }
    // Asking for more than the stream holds fails; stopping early fails the finish.
    const auto input = pseudo_random(10'000, 1);
    const auto stream = zlib_deflate(input, 6, Z_DEFAULT_STRATEGY);
    detail::InflateStream too_much(stream);
    // A read that cannot be met in full returns nothing, rather than the 10,000 bytes that do
    // exist.
    EXPECT_TRUE(too_much.read(10'001).empty());
    detail::InflateStream too_little(stream);
    EXPECT_EQ(too_little.read(9'999).size(), 9'999U);
    // One byte is still unread, so finish refuses even though every read succeeded.
    EXPECT_FALSE(too_little.finish());
}

TEST(Deflate, DamagedStreamsAreRejected) {
    const auto input = pseudo_random(50'000, 5);
    auto stream = zlib_deflate(input, 6, Z_DEFAULT_STRATEGY);
    EXPECT_FALSE(detail::zlib_decompress({stream.data(), stream.size() / 2}, input.size()));
    // The size passed in must match exactly: a stream holding one byte more or one byte less than
    // announced is refused.
    EXPECT_FALSE(detail::zlib_decompress(stream, input.size() - 1));
    EXPECT_FALSE(detail::zlib_decompress(stream, input.size() + 1));
    auto bad_checksum = stream;
    // The last byte belongs to the Adler-32 trailer, so all the data still decodes and nothing but
    // the checksum comparison can catch this.
    bad_checksum.back() ^= 1;
    EXPECT_FALSE(detail::zlib_decompress(bad_checksum, input.size()));
    auto bad_bits = stream;
    // The changed bits may break a code or merely alter a data byte. In the second case the stream
    // still parses, and the checksum has to reject it.
    bad_bits[stream.size() / 2] ^= 0x5a;
    EXPECT_FALSE(detail::zlib_decompress(bad_bits, input.size()));
    // This is the standard CRC-32 check value for the digits 1 to 9. PNG chunks carry this
    // checksum, while the zlib stream inside them carries Adler-32.
    EXPECT_EQ(detail::crc32(std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}),
              0xCBF43926U);
}

struct LibpngImage {
    int color_type;
    int bit_depth;
    int interlace;
};

// Writes pseudo-random straight RGBA content in the given PNG format with libpng.
std::vector<std::uint8_t> libpng_write(const LibpngImage& f, int w, int h,
                                       std::vector<std::uint8_t>& expected_rgba) {
    const auto bytes = pseudo_random(static_cast<std::size_t>(w * h * 8), 11);
    const int channels = f.color_type == PNG_COLOR_TYPE_GRAY         ? 1
                         : f.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : f.color_type == PNG_COLOR_TYPE_RGB        ? 3
                         : f.color_type == PNG_COLOR_TYPE_PALETTE    ? 1
                                                                     : 4;
    // Depths must be whole bytes, 8 or 16; anything below 8 would give 0 here and leave the rows
    // empty.
    const int sample_bytes = f.bit_depth / 8;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w * h * channels * sample_bytes));
    expected_rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
    png_color palette[4] = {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}, {255, 255, 255}};
    for (int i = 0; i < w * h; ++i) {
        std::uint8_t px[4];
        for (int c = 0; c < 4; ++c) px[c] = bytes[static_cast<std::size_t>(i * 8 + c)];
        if (f.color_type == PNG_COLOR_TYPE_PALETTE) {
            // Limits the random byte to the four palette entries: 6 becomes index 2, the colour
            // {0, 255, 128}. No transparency is written for the palette, so the expected alpha is
            // 255.
            const int index = px[0] % 4;
            rows[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(index);
            expected_rgba[static_cast<std::size_t>(i * 4)] = palette[index].red;
            expected_rgba[static_cast<std::size_t>(i * 4 + 1)] = palette[index].green;
            expected_rgba[static_cast<std::size_t>(i * 4 + 2)] = palette[index].blue;
            expected_rgba[static_cast<std::size_t>(i * 4 + 3)] = 255;
            continue;
        }
        const std::uint8_t grey = px[0];
        std::uint8_t out[4] = {px[0], px[1], px[2], px[3]};
        if (channels <= 2) out[0] = out[1] = out[2] = grey;
        if (channels == 1 || channels == 3) out[3] = 255;
        if (channels == 2) out[3] = px[3];
        // Grey with alpha stores its alpha as the second sample, so px[3] moves to index 1 to
        // match the alpha put in the expected pixel.
        const std::uint8_t stored[4] = {channels <= 2 ? grey : px[0], channels <= 2 ? px[3] : px[1],
                                        px[2], px[3]};
        for (int c = 0; c < channels; ++c) {
            for (int k = 0; k < sample_bytes; ++k) {
                // At 16 bits both bytes of a sample are the same, so 0xAB is stored as 0xABAB,
                // which is 0xAB × 257. It reduces to exactly 0xAB whether a reader drops the low
                // byte or scales with rounding, and byte order does not matter.
                rows[static_cast<std::size_t>((i * channels + c) * sample_bytes + k)] = stored[c];
            }
        }
        std::memcpy(&expected_rgba[static_cast<std::size_t>(i * 4)], out, 4);
    }
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this callback in pieces, and the vector reached through the I/O
    // pointer collects them. It must stay alive until png_write_end has returned.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), f.bit_depth,
                 f.color_type, f.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (f.color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    // These pointers refer into rows, which must not be resized until the image is written.
    // Passing every row at once lets png_write_image run the interlace passes itself.
    std::vector<png_bytep> row_pointers;
    for (int y = 0; y < h; ++y) {
        row_pointers.push_back(rows.data() +
                               static_cast<std::size_t>(y * w * channels * sample_bytes));
    }
    png_write_image(png, row_pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

TEST(Png, ReadsWhatLibpngWritesInEveryCommonFormat) {
    const LibpngImage formats[] = {
        {PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_NONE},
        {PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_ADAM7},
    };
    for (const auto& f : formats) {
        std::vector<std::uint8_t> expected;
        // Neither 37 nor 23 is a multiple of 8, so the interlaced file ends in incomplete Adam7
        // blocks.
        const auto file = libpng_write(f, 37, 23, expected);
        const auto decoded = decode_png(file);
        ASSERT_TRUE(decoded.has_value()) << "colour type " << f.color_type;
        const auto got = read_pixels(decoded->view(), decoded->bounds(), AlphaForm::premultiplied);
        // The expected bytes are straight colour, so they enter as such and the comparison is made
        // between surfaces.
        Surface want = Surface::from_pixels(37, 23, expected, AlphaForm::straight);
        EXPECT_EQ(*decoded, want) << "colour type " << f.color_type << " depth " << f.bit_depth
                                  << " interlace " << f.interlace;
    }
}

TEST(Png, LibpngReadsOurFilesExactly) {
    Surface image(61, 47);
    const auto noise = pseudo_random(61 * 47 * 4, 21);
    for (int y = 0; y < 47; ++y) {
        for (int x = 0; x < 61; ++x) {
            const std::size_t i = static_cast<std::size_t>((y * 61 + x) * 4);
            // Smooth areas, noisy areas and transparency, so that every filter gets chosen.
            const auto a = static_cast<std::uint8_t>(x < 20 ? 255 : (x < 40 ? noise[i + 3] : 0));
            // The ramps stay within a byte: x × 4 reaches 240 and y × 5 reaches 230, so neither
            // wraps into an unwanted edge.
            const Rgba8 straight{static_cast<std::uint8_t>(y < 20 ? x * 4 : noise[i]),
                                 static_cast<std::uint8_t>(y * 5), noise[i + 2], a};
            image.set_pixel(x, y, premultiply(straight));
        }
    }
    const auto file = encode_png(image);
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&reader, file.data(), file.size()), 0);
    // The format is set after the header is read, which fills in the file's own, and before
    // PNG_IMAGE_SIZE, which computes the buffer size from it.
    reader.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(reader));
    ASSERT_NE(png_image_finish_read(&reader, nullptr, pixels.data(), 0, nullptr), 0);
    // Compares with the image's stored pixels rather than the colours generated above, since
    // premultiplying has already rounded those and dropped them entirely where alpha is 0.
    EXPECT_EQ(pixels, read_pixels(image.view(), image.bounds(), AlphaForm::straight));
}

}  // namespace
}  // namespace quillmoth::raster
