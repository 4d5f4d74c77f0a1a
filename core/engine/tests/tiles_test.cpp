/*
 * Tests how a surface is cut into tiles and how those tiles are captured, compared, restored and
 * written back. The grid's keys and clipped sizes reappear in the diff and tile set tests. A
 * snapshot keeps a tile as it was when first touched, so ensure has to run before the drawing it
 * should cover. After that, finish reports what differs from the capture and restore puts the
 * captured pixels back.
 */
#include <gtest/gtest.h>

#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/engine/tile_set.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"

namespace quillmoth::engine {
namespace {

std::shared_ptr<raster::Surface> surface(int w, int h) {
    return std::make_shared<raster::Surface>(w, h);
}

TEST(TileGrid, EdgeTilesAreClippedAndKeysCountRowsIn65536) {
    const TileGrid grid(600, 300, 256);
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.rows(), 2);
    const TileGeometry corner = grid.tile(2, 1);
    // The key is row * 65536 + column, so column 2 of row 1 gives 65538. The tile starts at 512,
    // 256 and is clipped to 600 - 512 = 88 by 300 - 256 = 44.
    EXPECT_EQ(corner, (TileGeometry{65536 + 2, 512, 256, 88, 44}));
    EXPECT_EQ(grid.tileForKey(65538), corner);
    EXPECT_THROW(TileGrid(10, 10, 0), std::invalid_argument);
}

TEST(TileSnapshot, RejectsTileSizesBelowOne) {
    try {
        TileSnapshot snapshot(surface(4, 4), 0);
        // Without this the test would pass unnoticed if the constructor returned normally, since
        // the catch block would be skipped.
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "tileSize must be positive");
    }
}

TEST(TileSnapshot, CapturesOnFirstTouchRestoresAndDiffsOnlyChangedTiles) {
    auto pixels = surface(600, 300);
    TileSnapshot snapshot(pixels);
    // Fractional rectangles grow to whole pixels: x from 250.5 to 260.5 becomes 250 to 261, a
    // width of 11. That spans the edge at 256 and so touches two tiles.
    EXPECT_EQ(snapshot.ensure({250.5, 10, 10, 10}).size(), 2U);  // crosses a column edge
    EXPECT_TRUE(snapshot.ensure({251, 11, 2, 2}).empty());       // already captured
    EXPECT_EQ(snapshot.capturedBytes(), 2U * 256 * 256 * 4);
    EXPECT_EQ(snapshot.requested(), (raster::PixelRect{250, 10, 11, 10}));

    pixels->set_pixel(255, 12, {1, 2, 3, 4});
    pixels->set_pixel(520, 280, {9, 9, 9, 9});  // outside the captures: not restored
    std::size_t seen = 0;
    const TileDiff diff = snapshot.finish([&seen](const TileGeometry&, auto) { ++seen; });
    // The callback visits both captured tiles, but only the one holding x 255 enters the diff, as
    // the other's pixels are unchanged.
    EXPECT_EQ(seen, 2U);
    ASSERT_EQ(diff.tiles.size(), 1U);
    EXPECT_EQ(diff.tiles[0].key, 0U);

    snapshot.restore();
    EXPECT_EQ(pixels->pixel(255, 12), (raster::Rgba8{}));
    EXPECT_EQ(pixels->pixel(520, 280), (raster::Rgba8{9, 9, 9, 9}));
    EXPECT_TRUE(snapshot.ensure({-50, -50, 10, 10}).empty());  // clamps to nothing
}

TEST(DiffPixelBuffers, ReportsTilesWhoseRowsDifferAndRejectsSizeMismatch) {
    raster::Surface a(300, 300);
    raster::Surface b(300, 300);
    b.set_pixel(299, 299, {1, 1, 1, 1});
    const TileDiff diff = diffPixelBuffers(a, b);
    ASSERT_EQ(diff.tiles.size(), 1U);
    // Pixel 299, 299 lies in column 1 of row 1, so the key is 65536 + 1, and the clipped width is
    // 300 - 256 = 44.
    EXPECT_EQ(diff.tiles[0].key, 65537U);
    EXPECT_EQ(diff.tiles[0].width, 44);
    // The first argument of the diff is the before side, so applying that side to b turns it back
    // into a.
    applyTileDiff(b, diff, DiffSide::before);
    EXPECT_EQ(b, a);
    try {
        (void)diffPixelBuffers(a, raster::Surface(300, 299));
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "diffPixelBuffers: size mismatch");
    }
}

TEST(TileSet, LeavesOutTransparentTilesAndWritingClearsFirst) {
    raster::Surface layer(520, 260);
    // An alpha of 1 is enough to keep a tile. The pixel falls in column 2 of row 1, clipped to 520
    // - 512 = 8 by 260 - 256 = 4.
    layer.set_pixel(515, 259, {0, 0, 0, 1});
    const TileSet set = readLayerPixels(layer);
    ASSERT_EQ(set.tiles.size(), 1U);
    EXPECT_EQ(set.tiles[0].key, 65538U);
    EXPECT_EQ(set.byteSize(), 8U * 4 * 4);

    // The target starts filled, so it can equal the layer only if the areas of tiles absent from
    // the set are cleared too.
    raster::Surface target(520, 260, {5, 5, 5, 5});
    writeTileSet(target, set);
    EXPECT_EQ(target, layer);
    EXPECT_TRUE(readLayerPixels(raster::Surface(600, 600)).tiles.empty());
}

}  // namespace
}  // namespace quillmoth::engine
