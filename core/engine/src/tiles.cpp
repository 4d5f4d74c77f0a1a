/*
 * Divides a surface into square tiles, numbered by row and column, and copies tile pixels between
 * surfaces and packed buffers. The grid works out positions and sizes; readTile and writeTile then
 * move the bytes for a given geometry, four per pixel and without gaps between rows. Tiles at the
 * right and bottom edges are cut to the surface.
 */
#include "quillmoth/engine/tiles.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillmoth::engine {

namespace {
int ceilDiv(int value, int divisor) {
    // Rounds up so that a partial tile counts: 600 over 256 is 855 / 256 = 3.
    return value <= 0 ? 0 : (value + divisor - 1) / divisor;
}
}  // namespace

TileGrid::TileGrid(int width, int height, int tileSize)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      tileSize_(tileSize),
      columns_(0),
      rows_(0) {
    if (tileSize <= 0) throw std::invalid_argument("tileSize must be positive");
    columns_ = ceilDiv(width_, tileSize_);
    rows_ = ceilDiv(height_, tileSize_);
}

// The indices are not checked, and one outside the grid would give a geometry off the surface.
// Keys are unique only while the column stays below 65536.
TileGeometry TileGrid::tile(int column, int row) const {
    const int x = column * tileSize_;
    const int y = row * tileSize_;
    return {static_cast<std::uint32_t>(row) * 65536U + static_cast<std::uint32_t>(column), x, y,
            std::min(tileSize_, width_ - x), std::min(tileSize_, height_ - y)};
}

TileGeometry TileGrid::tileForKey(std::uint32_t key) const {
    return tile(static_cast<int>(key % 65536U), static_cast<int>(key / 65536U));
}

std::vector<TileGeometry> TileGrid::tilesOverlapping(raster::PixelRect rect) const {
    // Clipping first keeps the coordinates non-negative, so the integer divisions below round down
    // as needed.
    const raster::PixelRect clipped = raster::intersect(rect, {0, 0, width_, height_});
    std::vector<TileGeometry> tiles;
    if (clipped.empty()) return tiles;
    const int c0 = clipped.x / tileSize_;
    // The right edge is exclusive. A rectangle from 0 to 256 ends at pixel 255 and so touches only
    // column 0 of 256-wide tiles.
    const int c1 = (clipped.right() - 1) / tileSize_;
    const int r0 = clipped.y / tileSize_;
    const int r1 = (clipped.bottom() - 1) / tileSize_;
    tiles.reserve(static_cast<std::size_t>((c1 - c0 + 1) * (r1 - r0 + 1)));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) tiles.push_back(tile(c, r));
    }
    return tiles;
}

std::vector<TileGeometry> TileGrid::allTiles() const {
    return tilesOverlapping({0, 0, width_, height_});
}

// The tile must lie within the surface, as nothing is clipped here.
TilePixels readTile(raster::ConstSurfaceView surface, const TileGeometry& tile) {
    const auto rowBytes = static_cast<std::size_t>(tile.width) * 4;
    TilePixels pixels(rowBytes * static_cast<std::size_t>(tile.height));
    for (int row = 0; row < tile.height; ++row) {
        std::memcpy(pixels.data() + rowBytes * static_cast<std::size_t>(row),
                    surface.row(tile.y + row) + 4 * static_cast<std::ptrdiff_t>(tile.x), rowBytes);
    }
    return pixels;
}

void writeTile(raster::SurfaceView surface, const TileGeometry& tile,
               std::span<const std::uint8_t> pixels) {
    const auto rowBytes = static_cast<std::size_t>(tile.width) * 4;
    // A buffer too short for the tile is ignored as a whole, so no partial tile is written and
    // nothing is read past its end.
    if (pixels.size() < rowBytes * static_cast<std::size_t>(tile.height)) return;
    for (int row = 0; row < tile.height; ++row) {
        std::memcpy(surface.row(tile.y + row) + 4 * static_cast<std::ptrdiff_t>(tile.x),
                    pixels.data() + rowBytes * static_cast<std::size_t>(row), rowBytes);
    }
}

bool samePixels(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Empty spans may have a null data pointer, so they are treated as equal without calling
    // memcmp.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace quillmoth::engine
