#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quillmoth/engine/tiles.hpp"

namespace quillmoth::engine {

struct SetTile : TileGeometry {
    TilePixels pixels;
};

// A whole-layer capture: every tile that is not fully transparent.
struct TileSet {
    int width = 0;
    int height = 0;
    int tileSize = kTileSize;
    std::vector<SetTile> tiles;
    // The layer thumbnail these pixels make, kept once made: undo and redo write the same set
    // into a layer again and again, and the thumbnail costs more than writing the pixels.
    mutable std::string thumbnailUrl;

    std::size_t byteSize() const;
};

// The surface as a TileSet (tiles row by row, left to right; fully transparent tiles left out).
TileSet readLayerPixels(raster::ConstSurfaceView surface);

// Clears the whole surface, then writes every tile at its place.
void writeTileSet(raster::SurfaceView surface, const TileSet& tiles);

}  // namespace quillmoth::engine
