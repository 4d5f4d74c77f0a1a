#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

inline constexpr int kTileSize = 256;

// One cell of the tile grid; key = row × 65536 + column.
struct TileGeometry {
    std::uint32_t key = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    raster::PixelRect rect() const { return {x, y, width, height}; }
    friend bool operator==(const TileGeometry&, const TileGeometry&) = default;
};

// The square grid laid over a surface; edge tiles are clipped to the surface.
class TileGrid {
  public:
    TileGrid(int width, int height, int tileSize);

    int width() const { return width_; }
    int height() const { return height_; }
    int tileSize() const { return tileSize_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    TileGeometry tile(int column, int row) const;
    TileGeometry tileForKey(std::uint32_t key) const;
    // The tiles a rectangle overlaps, row by row, left to right (none for an empty rectangle).
    std::vector<TileGeometry> tilesOverlapping(raster::PixelRect rect) const;
    std::vector<TileGeometry> allTiles() const;

  private:
    int width_;
    int height_;
    int tileSize_;
    int columns_;
    int rows_;
};

// Pixels of one tile, the surface's own bytes (premultiplied RGBA), tightly packed.
using TilePixels = std::vector<std::uint8_t>;

// Copies a tile's bytes out of a surface / writes them back.
TilePixels readTile(raster::ConstSurfaceView surface, const TileGeometry& tile);
void writeTile(raster::SurfaceView surface, const TileGeometry& tile,
               std::span<const std::uint8_t> pixels);

// Whether two pixel buffers hold the same bytes.
bool samePixels(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace quillmoth::engine
