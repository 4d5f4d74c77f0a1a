/*
 * Checks the native image decoders by building small files in memory or on disk and comparing what
 * comes back with known pixels. The WebP and TIFF tests start from the same generated
 * straight-alpha pattern and expect premultiplied output, so the reference passes through
 * Surface::from_pixels first. The TIFF test has to go through a temporary file, which is written,
 * closed and then read back as bytes. Damaged or cut-off input must give an empty optional.
 */
#include "quillmoth/raster/native_codecs.hpp"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "quillmoth/raster/codec.hpp"

namespace quillmoth::raster {
namespace {

// Colours vary per pixel and wrap modulo 256, while alpha cycles through 0, 75, 135 and 195. Every
// fourth pixel is therefore transparent yet may carry colour, such as pixel 4 with (28, 243, 52,
// 0), which premultiplying must turn to zero.
std::vector<std::uint8_t> straight_sample(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
        px[static_cast<std::size_t>(i * 4)] = static_cast<std::uint8_t>(i * 7);
        px[static_cast<std::size_t>(i * 4 + 1)] = static_cast<std::uint8_t>(255 - i * 3);
        px[static_cast<std::size_t>(i * 4 + 2)] = static_cast<std::uint8_t>(i * 13);
        px[static_cast<std::size_t>(i * 4 + 3)] =
            static_cast<std::uint8_t>(i % 4 == 0 ? 0 : 60 * (i % 4) + 15);
    }
    return px;
}

TEST(NativeCodecs, LosslessWebPDecodesToThePremultipliedPixels) {
    const auto px = straight_sample(9, 5);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(px.data(), 9, 5, 9 * 4, &encoded);
    ASSERT_GT(size, 0U);
    const std::vector<std::uint8_t> file(encoded, encoded + size);
    // The encoder allocated this buffer, so it goes back through WebPFree once its bytes are
    // copied.
    WebPFree(encoded);
    const auto decoded = decode_any_image(file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Surface::from_pixels(9, 5, px, AlphaForm::straight));
    EXPECT_FALSE(decode_webp({file.data(), file.size() / 2}).has_value());
}

// Owns a file name, not an open file: the constructor creates nothing and the destructor removes
// whatever was written there. Copying is disabled because two owners would delete the same path.
class TempFile {
  public:
    TempFile()
        : path_(std::filesystem::temp_directory_path() /
                ("qm-raster-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) +
                 ".tif")) {}
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::uint8_t> bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    inline static int counter_ = 0;
    std::filesystem::path path_;
};

// The tags must be set before the first scanline. TIFFWriteDirectory ends the page and starts an
// empty one, so each call sets them all again. EXTRASAMPLE_UNASSALPHA marks the fourth channel as
// straight alpha, matching the sample data.
void write_tiff_page(TIFF* tif, int w, int h, const std::vector<std::uint8_t>& px) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    for (int y = 0; y < h; ++y) {
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(px.data() + y * w * 4),
                          static_cast<std::uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tif);
}

TEST(NativeCodecs, TiffReadsTheFirstImageWithItsAlpha) {
    TempFile file;
    const auto first = straight_sample(6, 4);
    // Differs from the first page already at pixel 0, whose alpha is 0 there and 200 here, so
    // decoding the wrong page fails at once.
    const std::vector<std::uint8_t> second(6 * 4 * 4, 200);
    TIFF* tif = TIFFOpen(file.path().c_str(), "w");
    ASSERT_NE(tif, nullptr);
    write_tiff_page(tif, 6, 4, first);
    write_tiff_page(tif, 6, 4, second);
    // Closing flushes the file, so it must come before bytes() reads it.
    TIFFClose(tif);
    const auto decoded = decode_any_image(file.bytes());
    ASSERT_TRUE(decoded.has_value());
    const Surface expected = Surface::from_pixels(6, 4, first, AlphaForm::straight);
    ASSERT_EQ(decoded->width(), 6);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Rgba8 a = decoded->pixel(x, y);
            const Rgba8 b = expected.pixel(x, y);
            ASSERT_EQ(a.a, b.a);
            ASSERT_NEAR(a.r, b.r, 1);
            ASSERT_NEAR(a.g, b.g, 1);
            ASSERT_NEAR(a.b, b.b, 1);
        }
    }
    // A little-endian TIFF header that stops partway through its directory offset.
    EXPECT_FALSE(decode_tiff(std::vector<std::uint8_t>{'I', 'I', 42, 0, 1, 2}).has_value());
}

TEST(NativeCodecs, OtherFormatsFallThroughToThePortableDecoders) {
    const Surface s(3, 2, {10, 20, 30, 255});
    EXPECT_EQ(decode_any_image(encode_png(s)), s);
    // JPEG is lossy, so only success is checked, not equality.
    EXPECT_TRUE(decode_any_image(encode_jpeg(s)).has_value());
    EXPECT_FALSE(decode_any_image(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}).has_value());
}

}  // namespace
}  // namespace quillmoth::raster
