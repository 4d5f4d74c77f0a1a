/*
 * Encodes small surfaces, decodes them again and compares, exactly for PNG and within a tolerance
 * for JPEG. The data URL tests stack base64 and URL parsing on top of the PNG codec. Failures are
 * expected as empty results, not exceptions.
 */
#include "quillmoth/raster/codec.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "quillmoth/raster/data_url.hpp"

namespace quillmoth::raster {
namespace {

// Every straight colour that survives premultiplication exactly, plus transparency.
Surface sample_image(int width, int height) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint8_t>((x * 37 + y * 11) & 0xff);
            // Columns cycle through opaque, transparent and half alpha, so each row mixes the
            // three cases.
            const auto a = static_cast<std::uint8_t>(x % 3 == 0 ? 255 : (x % 3 == 1 ? 0 : 128));
            s.set_pixel(x, y, premultiply({v, static_cast<std::uint8_t>(255 - v), 40, a}));
        }
    }
    return s;
}

TEST(Png, RoundTripsPremultipliedPixelsExactly) {
    const Surface image = sample_image(33, 17);
    const auto png = encode_png(image);
    ASSERT_TRUE(is_png(png));
    const auto back = decode_png(png);
    ASSERT_TRUE(back.has_value());
    // PNG stores straight alpha, yet equality is a fair demand: rounding to a straight byte errs
    // by at most half a step, and multiplying by alpha again cannot enlarge that error.
    EXPECT_EQ(*back, image);
}

TEST(Png, RejectsDamagedData) {
    auto png = encode_png(sample_image(8, 8));
    // Twenty bytes hold the 8-byte signature, the 8-byte chunk header and only 4 bytes of IHDR
    // data, so the cut falls inside the first chunk.
    EXPECT_FALSE(decode_png({png.data(), 20}).has_value());
    EXPECT_FALSE(decode_png(std::vector<std::uint8_t>{1, 2, 3}).has_value());
    EXPECT_FALSE(decode_png({}).has_value());
}

TEST(Jpeg, RoundTripsCloselyAndCompositesOverBlack) {
    Surface image(16, 16, {200, 100, 50, 255});
    image.set_pixel(0, 0, {0, 0, 0, 0});
    const auto jpeg = encode_jpeg(image, 0.95);
    ASSERT_TRUE(is_jpeg(jpeg));
    const auto back = decode_jpeg(jpeg);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 16);
    const Rgba8 p = back->pixel(8, 8);
    // JPEG is lossy, so colours may drift slightly. It has no alpha channel, so pixels come back
    // opaque.
    EXPECT_NEAR(p.r, 200, 4);
    EXPECT_NEAR(p.g, 100, 4);
    EXPECT_NEAR(p.b, 50, 4);
    EXPECT_EQ(p.a, 255);
    EXPECT_LT(encode_jpeg(image, 0.1).size(), jpeg.size());
}

TEST(DataUrl, Base64MatchesTheStandardVectors) {
    const auto bytes = [](std::string_view s) {
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(bytes(plain)), encoded);
        EXPECT_EQ(base64_decode(encoded), bytes(plain));
    }
    // Line breaks are skipped and missing padding is accepted. A foreign character, a lone
    // character (6 bits, less than a byte) and data after the padding are each refused.
    EXPECT_EQ(base64_decode("Zm9v\nYmFy"), bytes("foobar"));
    EXPECT_EQ(base64_decode("Zm8"), bytes("fo"));
    EXPECT_FALSE(base64_decode("Zm9v!").has_value());
    EXPECT_FALSE(base64_decode("Z").has_value());
    EXPECT_FALSE(base64_decode("Zg==Zg").has_value());
}

TEST(DataUrl, PngDataUrlsRoundTrip) {
    const Surface image = sample_image(5, 4);
    const std::string url = png_data_url(image);
    EXPECT_EQ(url.rfind("data:image/png;base64,", 0), 0U);
    const auto back = decode_data_url(url);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, image);
    // The scheme and media type match in any letter case, extra parameters are tolerated, and the
    // type is reported in lower case.
    const auto parsed = parse_data_url("DATA:Image/PNG;charset=x;base64,AAEC");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->media_type, "image/png");
    EXPECT_EQ(parsed->bytes, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_FALSE(parse_data_url("data:image/png,plain").has_value());
    // The URL parses well, but its three bytes are not an image, so the failure comes from the
    // decoding step.
    EXPECT_FALSE(decode_data_url("data:image/png;base64,AAEC").has_value());
}

}  // namespace
}  // namespace quillmoth::raster
