/*
 * Exercises the image side of brushes: reading stamp files, turning stamps, making tiles seamless
 * and importing grain photos. Inputs are built in memory, from a hand-written TIFF to small
 * surfaces whose pixel values reveal where each pixel came from. Files pass through name checks,
 * decoding and data URLs, so the tests separate a refusal by name from a failure to decode.
 */
#include "quillmoth/brush/brush_images.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/native_codecs.hpp"

namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;

namespace {

// A minimal uncompressed RGBA TIFF (little-endian, one strip).
std::vector<std::uint8_t> tinyTiff(int w, int h, qr::Rgba8 color) {
    // The header: little-endian mark, the number 42, and the first directory at byte 8, right
    // after these eight bytes.
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto u16 = [&out](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v & 255));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    // Must equal the number of entry calls below, since the offsets are computed from it.
    const unsigned entries = 10;
    // Header 8, count 2, ten entries of 12, next-directory link 4 and bit depths 8 put the pixels
    // at byte 142 and the depths at 134.
    const unsigned dataOffset = 8 + 2 + entries * 12 + 4 + 8;
    const unsigned bitsOffset = dataOffset - 8;
    u16(entries);
    const auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        u16(tag);
        u16(type);
        u32(count);
        // A 16-bit value may be written as 32 bits because in little-endian order its bytes come
        // first in the field.
        u32(value);
    };
    // TIFF wants the entries in ascending tag order.
    entry(256, 4, 1, static_cast<unsigned>(w));
    entry(257, 4, 1, static_cast<unsigned>(h));
    // Four 16-bit depths need eight bytes and do not fit the four-byte value field, so the entry
    // holds their offset.
    entry(258, 3, 4, bitsOffset);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, dataOffset);
    entry(277, 3, 1, 4);
    entry(278, 4, 1, static_cast<unsigned>(h));
    entry(279, 4, 1, static_cast<unsigned>(w * h * 4));
    entry(338, 3, 1, 2);
    // A zero link ends the directory chain; the depths and then the pixels must follow directly to
    // match the offsets.
    u32(0);
    for (int i = 0; i < 4; ++i) u16(8);
    for (int i = 0; i < w * h; ++i) {
        out.insert(out.end(), {color.r, color.g, color.b, color.a});
    }
    return out;
}

TEST(StampImages, FileNamesAndErrors) {
    EXPECT_TRUE(qb::isStampImageFile("Photo.TIFF"));
    EXPECT_TRUE(qb::isStampImageFile("a.jpeg"));
    EXPECT_FALSE(qb::isStampImageFile("anim.gif"));
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    try {
        qb::readStampImage("anim.gif", bytes);
        // FAIL returns from the test, so a missing exception cannot pass unnoticed.
        FAIL();
    } catch (const qb::BrushImageError& e) {
        EXPECT_STREQ(e.what(), "Use a PNG, JPG, or TIF stamp image.");
    }
    try {
        // The same three bytes give two messages: without a decoder the TIF is refused, with one
        // it fails to decode.
        qb::readStampImage("x.tif", bytes);
        FAIL();
    } catch (const qb::BrushImageError& e) {
        EXPECT_STREQ(e.what(), "TIF stamp images must be decoded in the browser.");
    }
    try {
        qb::readStampImage("broken.tif", bytes, &qr::decode_tiff);
        FAIL();
    } catch (const qb::BrushImageError& e) {
        EXPECT_STREQ(e.what(), "Could not decode broken.tif.");
    }
    // Reading a JPG just wraps its bytes, AQID being 1, 2, 3 in base64; bad content shows up when
    // the image is loaded.
    EXPECT_EQ(qb::readStampImage("a.JPG", bytes), "data:image/jpeg;base64,AQID");
    EXPECT_THROW(qb::loadImage("data:image/png;base64,AQID"), qb::BrushImageError);
}

TEST(StampImages, TiffImportTurnsTheStamp) {
    const auto tiff = tinyTiff(4, 2, {200, 10, 10, 255});
    const qb::StampImport imported =
        qb::importStampImage(qb::BrushDefinition{}, "Scan.TIF", tiff, &qr::decode_tiff);
    EXPECT_EQ(imported.definition.tipShape, "image");
    EXPECT_EQ(imported.definition.shapeRotation, 100);
    EXPECT_EQ(imported.definition.spacing, 120);
    EXPECT_TRUE(imported.definition.rotateStamp90);
    const qr::Surface source = qb::loadImage(imported.source);
    EXPECT_EQ(source.width(), 4);
    EXPECT_EQ(source.pixel(0, 0), (qr::Rgba8{200, 10, 10, 255}));
    // Turned, the picture is 2 wide and 4 high; centred on the 4 × 2 canvas it fills columns 1 and
    // 2 and loses its top and bottom.
    const qr::Surface turned = qb::loadImage(imported.inUse);
    EXPECT_EQ(turned.width(), 4);
    EXPECT_EQ(turned.pixel(0, 0).a, 0);  // 4 × 2 turned on a 4 × 2 canvas: sides empty
    EXPECT_EQ(turned.pixel(1, 0).a, 255);
    qb::BrushDefinition off = imported.definition;
    off.rotateStamp90 = false;
    // With the turn switched off the source string comes back unchanged.
    EXPECT_EQ(qb::stampImageInUse(imported.source, off), imported.source);
    const qb::BrushDefinition removed = qb::removeStampImage(imported.definition);
    EXPECT_EQ(removed.tipShape, "round");
    EXPECT_FALSE(removed.rotateStamp90);
}

TEST(StampImages, QuarterTurnKeepsTheCanvas) {
    // 200 × 100: the left and right quarters end up empty, the picture turned clockwise.
    qr::Surface image(200, 100, {0, 0, 255, 255});
    for (int x = 0; x < 200; ++x) image.set_pixel(x, 0, {255, 0, 0, 255});  // top row red
    const qr::Surface turned = qb::rotateQuarterTurn(image);
    ASSERT_EQ(turned.width(), 200);
    ASSERT_EQ(turned.height(), 100);
    // The turned picture is 100 wide, so it spans columns 50 to 149; these probes sit just outside
    // and just inside both edges.
    EXPECT_EQ(turned.pixel(49, 50).a, 0);
    EXPECT_EQ(turned.pixel(150, 50).a, 0);
    EXPECT_EQ(turned.pixel(50, 50), (qr::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(turned.pixel(149, 50), (qr::Rgba8{255, 0, 0, 255}));  // the top went right
}

TEST(SeamlessTile, BandGeometry) {
    // Zero overlap: only the outermost rows and columns change.
    const int n = 8;
    std::vector<std::uint8_t> px(n * n * 4);
    for (int i = 0; i < n * n; ++i) {
        // The values run from 0 to 189 without wrapping, so each pixel is unique and its origin
        // can be recognised.
        px[i * 4] = static_cast<std::uint8_t>(i * 3);
        px[i * 4 + 3] = 255;
    }
    std::vector<std::uint8_t> thin = px;
    qb::seamlessBlendPass(thin, n, n, 1, 0, 50, false);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            const std::size_t i = (static_cast<std::size_t>(y) * n + x) * 4;
            if (!edge) {
                EXPECT_EQ(thin[i], px[i]) << x << "," << y;
            } else {
                // Weight 1 at the edge: the pixel becomes its partner half a tile away.
                const std::size_t p = (static_cast<std::size_t>((y + 4) % n) * n + (x + 4) % n) * 4;
                // Compared with the untouched copy because edge pixels can be each other's
                // partners: (0, 4) and (4, 0) swap, which fails if the pass reads pixels it has
                // already changed.
                EXPECT_EQ(thin[i], px[p]) << x << "," << y;
            }
        }
    }
    // Full overlap on 100 × 100: every pixel changes, the centre least.
    std::vector<std::uint8_t> big(100 * 100 * 4);
    for (int i = 0; i < 100 * 100; ++i) {
        // A horizontal ramp from 0 to 198, so a pixel and its partner 50 columns away differ
        // clearly.
        big[i * 4] = static_cast<std::uint8_t>((i % 100) * 2);
        big[i * 4 + 3] = 255;
    }
    std::vector<std::uint8_t> wide = big;
    qb::seamlessBlendPass(wide, 100, 100, 1, 100, 50, false);
    const auto at = [](const std::vector<std::uint8_t>& v, int x, int y) {
        return static_cast<int>(v[(static_cast<std::size_t>(y) * 100 + x) * 4]);
    };
    EXPECT_NE(at(wide, 10, 10), at(big, 10, 10));
    EXPECT_LT(std::abs(at(wide, 50, 50) - at(big, 50, 50)),
              std::abs(at(wide, 20, 50) - at(big, 20, 50)));
    // Mirrored partners are reflected instead of wrapped.
    std::vector<std::uint8_t> mirrored = px;
    qb::seamlessBlendPass(mirrored, n, n, 1, 0, 50, true);
    const std::size_t corner = 0;
    const std::size_t reflected = (static_cast<std::size_t>(4) * n + 4) * 4;  // 0 + 4 < 8
    EXPECT_EQ(mirrored[corner], px[reflected]);
    const std::size_t last = (static_cast<std::size_t>(n - 1) * n + (n - 1)) * 4;
    // This corner tells the modes apart: wrapping 7 + 4 would give 3, reflecting gives 4. At the
    // near corner both give 4.
    const std::size_t lastPartner = (static_cast<std::size_t>(4) * n + 4) * 4;  // 11 -> 4
    EXPECT_EQ(mirrored[last], px[lastPartner]);
}

TEST(SeamlessTile, ScaleSetsTheTileSize) {
    const qr::Surface photo(40, 40, {90, 90, 90, 255});
    qb::SeamlessOptions options;
    options.scale = 25;
    const qr::Surface tile = qb::makeSeamlessSurface(photo, options);
    // 25% of 40 pixels.
    EXPECT_EQ(tile.width(), 10);
    EXPECT_EQ(tile.height(), 10);
    options.scale = 5;  // clamped to 25
    EXPECT_EQ(qb::makeSeamlessSurface(photo, options).width(), 10);
    options.rotate = 30;
    options.scale = 100;
    const qr::Surface turned = qb::makeSeamlessSurface(photo, options);
    EXPECT_EQ(turned.pixel(0, 0).a, 255);  // the turned photo still covers the corners
}

TEST(GrainPhoto, ImportAndAutoRepeat) {
    qb::BrushDefinition d;
    d.textureAmount = 20;
    d.grainTileScale = 300;
    qr::Surface paper(8, 8, {9, 9, 9, 255});
    // One row of varying reds gives the seam blending something to change, which the later
    // inequality relies on.
    for (int x = 0; x < 8; ++x)
        paper.set_pixel(x, 3, {static_cast<std::uint8_t>(30 * x), 0, 0, 255});
    const auto png = qr::parse_data_url(qr::png_data_url(paper));
    ASSERT_TRUE(png);
    const qb::GrainPhotoImport g = qb::importGrainPhoto(d, "paper.png", png->bytes);
    EXPECT_EQ(g.definition.texture, "grain");
    // The import replaces the brush's amount of 20 and tile scale of 300 with its own starting
    // values.
    EXPECT_EQ(g.definition.textureAmount, 70);
    EXPECT_EQ(g.definition.grainTileScale, 100);
    EXPECT_EQ(g.grainImage, g.photo);
    const qb::BrushDefinition repeat = qb::setGrainAutoRepeat(g.definition, true);
    EXPECT_TRUE(repeat.grainAutoRepeat);
    // Auto repeat yields a different image, while the original photo stays available as the
    // source.
    EXPECT_NE(qb::grainImageFor(g.photo, repeat), g.photo);
    EXPECT_FALSE(qb::removeGrainPhoto(repeat).grainAutoRepeat);
    try {
        // Valid PNG bytes under a .bmp name: the name alone causes the refusal.
        qb::importGrainPhoto(d, "paper.bmp", png->bytes);
        FAIL();
    } catch (const qb::BrushImageError& e) {
        EXPECT_STREQ(e.what(), "Use a PNG, JPG, or TIF photo.");
    }
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    try {
        // Unlike reading a stamp, importing a photo rejects undecodable bytes at once.
        qb::importGrainPhoto(d, "paper.png", junk);
        FAIL();
    } catch (const qb::BrushImageError& e) {
        EXPECT_STREQ(e.what(), "Failed to load grain photo.");
    }
}

}  // namespace
