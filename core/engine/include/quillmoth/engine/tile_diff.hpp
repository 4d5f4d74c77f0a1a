#pragma once

#include <cstddef>
#include <vector>

#include "quillmoth/engine/tiles.hpp"

namespace quillmoth::engine {

struct DiffTile : TileGeometry {
    TilePixels before;
    TilePixels after;
};

// The tiles of a surface whose bytes changed, with their pixels before and after.
struct TileDiff {
    int width = 0;
    int height = 0;
    int tileSize = kTileSize;
    std::vector<DiffTile> tiles;

    std::size_t byteSize() const;
};

enum class DiffSide { before, after };

// Writes one side of every tile; pixels outside the tiles are untouched.
void applyTileDiff(raster::SurfaceView surface, const TileDiff& diff, DiffSide side);

// Compares two whole-surface buffers of one size tile by tile. Throws std::invalid_argument
// "diffPixelBuffers: size mismatch" when their sizes differ.
TileDiff diffPixelBuffers(raster::ConstSurfaceView a, raster::ConstSurfaceView b,
                          int tileSize = kTileSize);

}  // namespace quillmoth::engine
