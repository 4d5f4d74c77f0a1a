/*
 * Stores a layer sparsely as the tiles that hold at least one pixel with non-zero alpha, and
 * writes such a set back. readLayerPixels scans each band of tiles for alpha and then copies the
 * tiles it marked. writeTileSet reverses this: it writes the stored tiles and clears the cells the
 * set does not cover, so the old content of the surface does not show through.
 */
#include "quillmoth/engine/tile_set.hpp"

#include <cstring>

namespace quillmoth::engine {

namespace {

// Whether any pixel of a row segment has a non-zero alpha, eight bytes at a time.
bool anyAlpha(const std::uint8_t* pixels, std::size_t count) {
    // Alpha is the fourth byte of a pixel. In a word loaded little-endian, the alphas of two
    // neighbouring pixels are the top byte of each 32-bit half.
    constexpr std::uint64_t kAlphaMask = 0xFF000000FF000000ULL;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        std::uint64_t word = 0;
        // Copying into a word avoids an unaligned read, since a row segment need not start on an
        // eight-byte boundary.
        std::memcpy(&word, pixels + 4 * i, sizeof word);
        if ((word & kAlphaMask) != 0) return true;
    }
    // An odd count leaves one pixel over. With 5 pixels the loop ends at i = 4 and byte 19 is
    // tested here.
    return i < count && pixels[4 * i + 3] != 0;
}

}  // namespace

std::size_t TileSet::byteSize() const {
    std::size_t bytes = 0;
    for (const auto& tile : tiles) bytes += tile.pixels.size();
    return bytes;
}

TileSet readLayerPixels(raster::ConstSurfaceView surface) {
    const TileGrid grid(surface.width(), surface.height(), kTileSize);
    TileSet set{surface.width(), surface.height(), kTileSize, {}, {}};
    std::vector<bool> painted(static_cast<std::size_t>(grid.columns()));
    for (int band = 0; band < grid.rows(); ++band) {
        std::fill(painted.begin(), painted.end(), false);
        const TileGeometry first = grid.tile(0, band);
        std::size_t found = 0;
        // The scan of a band ends as soon as all its columns are marked, so a fully painted band
        // often needs only its first rows.
        for (int y = first.y; y < first.y + first.height && found < painted.size(); ++y) {
            const std::uint8_t* row = surface.row(y);
            for (int column = 0; column < grid.columns(); ++column) {
                if (painted[static_cast<std::size_t>(column)]) continue;
                const int x = column * kTileSize;
                const auto count =
                    static_cast<std::size_t>(std::min(kTileSize, surface.width() - x));
                if (anyAlpha(row + 4 * x, count)) {
                    painted[static_cast<std::size_t>(column)] = true;
                    ++found;
                }
            }
        }
        for (int column = 0; column < grid.columns(); ++column) {
            // A tile whose alpha is zero throughout is left out, even if its colour bytes are not
            // zero.
            if (!painted[static_cast<std::size_t>(column)]) continue;
            const TileGeometry tile = grid.tile(column, band);
            set.tiles.push_back(SetTile{tile, readTile(surface, tile)});
        }
    }
    return set;
}

void writeTileSet(raster::SurfaceView surface, const TileSet& tiles) {
    // Tiles are disjoint: clear only the cells the set leaves out, so each byte is written once.
    const TileGrid grid(surface.width(), surface.height(), tiles.tileSize);
    std::vector<bool> written(static_cast<std::size_t>(grid.columns()) * grid.rows());
    for (const auto& tile : tiles.tiles) {
        // The key packs row and column: 131075 is 2 * 65536 + 3, which means row 2, column 3.
        const auto column = static_cast<int>(tile.key % 65536U);
        const auto row = static_cast<int>(tile.key / 65536U);
        // The bounds are checked before the grid is asked for the tile. Comparing the whole
        // geometry also rejects edge tiles cut for another surface size, which are skipped rather
        // than written out of place.
        if (column >= grid.columns() || row >= grid.rows() || grid.tile(column, row) != tile) {
            continue;
        }
        writeTile(surface, tile, tile.pixels);
        written[static_cast<std::size_t>(row) * grid.columns() + column] = true;
    }
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            if (!written[static_cast<std::size_t>(row) * grid.columns() + column]) {
                surface.sub(grid.tile(column, row).rect()).fill();
            }
        }
    }
}

}  // namespace quillmoth::engine
