/*
 * Records the tiles in which two equally sized pixel buffers differ, with the pixels of both
 * sides, so that either state can be put back later. diffPixelBuffers first marks the differing
 * columns of a band and then copies just those tiles; applyTileDiff writes one side of the result
 * into a surface.
 */
#include "quillmoth/engine/tile_diff.hpp"

#include <cstring>
#include <stdexcept>

namespace quillmoth::engine {

// Counts pixel data only, not the tile records or the containers around them.
std::size_t TileDiff::byteSize() const {
    std::size_t bytes = 0;
    for (const auto& tile : tiles) bytes += tile.before.size() + tile.after.size();
    return bytes;
}

// Tile positions are used as stored, without clipping, so the surface must be at least as large as
// the one the diff was made from.
void applyTileDiff(raster::SurfaceView surface, const TileDiff& diff, DiffSide side) {
    for (const auto& tile : diff.tiles) {
        writeTile(surface, tile, side == DiffSide::before ? tile.before : tile.after);
    }
}

TileDiff diffPixelBuffers(raster::ConstSurfaceView a, raster::ConstSurfaceView b, int tileSize) {
    if (a.width() != b.width() || a.height() != b.height()) {
        throw std::invalid_argument("diffPixelBuffers: size mismatch");
    }
    const TileGrid grid(a.width(), a.height(), tileSize);
    TileDiff diff{a.width(), a.height(), tileSize, {}};
    // One flag per tile column, reset for each band of tiles.
    std::vector<bool> differs(static_cast<std::size_t>(grid.columns()));
    // Band by band and row by row, so both buffers are read front to back like one memcmp.
    for (int band = 0; band < grid.rows(); ++band) {
        std::fill(differs.begin(), differs.end(), false);
        const TileGeometry first = grid.tile(0, band);
        for (int y = first.y; y < first.y + first.height; ++y) {
            const std::uint8_t* rowA = a.row(y);
            const std::uint8_t* rowB = b.row(y);
            for (int column = 0; column < grid.columns(); ++column) {
                // One differing row is enough to store the tile, so its remaining rows need no
                // comparison.
                if (differs[static_cast<std::size_t>(column)]) continue;
                const int x = column * tileSize;
                // The last column may be narrower. With a width of 600 and tiles of 256 it starts
                // at 512 and compares 88 pixels, or 352 bytes.
                const auto bytes = static_cast<std::size_t>(std::min(tileSize, a.width() - x)) * 4;
                if (std::memcmp(rowA + 4 * x, rowB + 4 * x, bytes) != 0) {
                    differs[static_cast<std::size_t>(column)] = true;
                }
            }
        }
        for (int column = 0; column < grid.columns(); ++column) {
            if (!differs[static_cast<std::size_t>(column)]) continue;
            const TileGeometry tile = grid.tile(column, band);
            diff.tiles.push_back(DiffTile{tile, readTile(a, tile), readTile(b, tile)});
        }
    }
    return diff;
}

}  // namespace quillmoth::engine
