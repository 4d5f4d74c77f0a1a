/*
 * Keeps the earlier pixels of a surface tile by tile while that surface is being edited. Call
 * ensure for an area before changing it; the tiles it captures can then be restored, wholly or
 * within a rectangle, or compared with the current pixels by finish to give a diff. Captures stay
 * in place until clear, and recapture makes the present pixels the new reference.
 */
#include "quillmoth/engine/tile_snapshot.hpp"

#include <cstring>
#include <stdexcept>

namespace quillmoth::engine {

// The grid reads the member and not the parameter, which has been moved from by then. A null
// surface gives an empty grid, so no tile is ever looked up and the pointer is not followed.
TileSnapshot::TileSnapshot(std::shared_ptr<raster::Surface> surface, int tileSize)
    : surface_(std::move(surface)),
      grid_(surface_ ? surface_->width() : 0, surface_ ? surface_->height() : 0, tileSize) {}

std::vector<TileGeometry> TileSnapshot::overlapping(const std::optional<DirtyRect>& rect) const {
    if (!rect) return grid_.allTiles();
    const auto clamped = clampToSurface(*rect, grid_.width(), grid_.height());
    if (!clamped) return {};
    return grid_.tilesOverlapping(*clamped);
}

std::vector<std::uint32_t> TileSnapshot::ensure(const DirtyRect& rect) {
    std::vector<std::uint32_t> added;
    const auto clamped = clampToSurface(rect, grid_.width(), grid_.height());
    if (!clamped) return added;
    // This is the bounding box of all requests so far, so it can cover tiles that were never
    // captured.
    requested_ = requested_ ? raster::unite(*requested_, *clamped) : *clamped;
    for (const auto& tile : grid_.tilesOverlapping(*clamped)) {
        // The first capture wins. Reading the tile again would replace the old pixels with edited
        // ones.
        if (captured_.contains(tile.key)) continue;
        TilePixels pixels = readTile(*surface_, tile);
        capturedBytes_ += pixels.size();
        captured_.emplace(tile.key, std::move(pixels));
        added.push_back(tile.key);
    }
    return added;
}

std::vector<std::uint32_t> TileSnapshot::ensureAll() {
    return ensure({0, 0, static_cast<double>(grid_.width()), static_cast<double>(grid_.height())});
}

// Writes back whole tiles, so pixels outside the rectangle change too when they share a tile with
// it. Without a rectangle, all captured tiles are restored.
void TileSnapshot::restore(const std::optional<DirtyRect>& rect) {
    for (const auto& tile : overlapping(rect)) {
        const auto it = captured_.find(tile.key);
        if (it != captured_.end()) writeTile(*surface_, tile, it->second);
    }
}

void TileSnapshot::restoreWithin(const raster::PixelRect& rect) {
    const raster::PixelRect area = raster::intersect(rect, {0, 0, grid_.width(), grid_.height()});
    if (area.empty()) return;
    for (const auto& tile : grid_.tilesOverlapping(area)) {
        const auto it = captured_.find(tile.key);
        if (it == captured_.end()) continue;
        const raster::PixelRect part = raster::intersect(area, tile.rect());
        const auto tileRowBytes = static_cast<std::size_t>(tile.width) * 4;
        const auto partRowBytes = static_cast<std::size_t>(part.width) * 4;
        for (int y = part.y; y < part.bottom(); ++y) {
            // Stored tiles are packed, so the stride is the tile's own width. For a 256-wide tile
            // at x 256, a part starting at x 300 and two rows down begins at 2 * 1024 + 4 * 44 =
            // 2224.
            const std::size_t from = tileRowBytes * static_cast<std::size_t>(y - tile.y) +
                                     4 * static_cast<std::size_t>(part.x - tile.x);
            std::memcpy(surface_->view().row(y) + 4 * static_cast<std::ptrdiff_t>(part.x),
                        it->second.data() + from, partRowBytes);
        }
    }
}

std::vector<TileGeometry> TileSnapshot::readCaptured(const std::optional<DirtyRect>& rect) const {
    std::vector<TileGeometry> tiles;
    for (const auto& tile : overlapping(rect)) {
        if (captured_.contains(tile.key)) tiles.push_back(tile);
    }
    return tiles;
}

TileDiff TileSnapshot::finish(
    const std::function<void(const TileGeometry&, std::span<const std::uint8_t>)>& onTile) {
    TileDiff diff{grid_.width(), grid_.height(), grid_.tileSize(), {}};
    for (auto& [key, before] : captured_) {
        const TileGeometry tile = grid_.tileForKey(key);
        TilePixels after = readTile(*surface_, tile);
        // The callback sees each captured tile, changed or not, and runs before the pixels are
        // moved into the diff.
        if (onTile) onTile(tile, after);
        if (!samePixels(before, after)) {
            // The old pixels are copied, not moved, because the snapshot remains usable after
            // finish.
            diff.tiles.push_back(DiffTile{tile, before, std::move(after)});
        }
    }
    return diff;
}

void TileSnapshot::recapture() {
    // Tile sizes do not change, so the byte count stays right without an update.
    for (auto& [key, pixels] : captured_) pixels = readTile(*surface_, grid_.tileForKey(key));
}

void TileSnapshot::clear() {
    captured_.clear();
    capturedBytes_ = 0;
    requested_.reset();
}

}  // namespace quillmoth::engine
