#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "quillmoth/engine/dirty_rect.hpp"
#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/engine/tiles.hpp"

namespace quillmoth::engine {

// Lazy capture of a surface's pixels in square tiles: a tile is copied the first time a
// rectangle touching it is asked for. Used to restore the surface while a stroke is re-rendered,
// to upload only the touched tiles, and to build the stroke's history diff.
class TileSnapshot {
  public:
    // Throws std::invalid_argument "tileSize must be positive" for a tile size of 0 or less.
    explicit TileSnapshot(std::shared_ptr<raster::Surface> surface, int tileSize = kTileSize);

    const TileGrid& grid() const { return grid_; }
    const std::shared_ptr<raster::Surface>& surface() const { return surface_; }
    std::size_t capturedBytes() const { return capturedBytes_; }
    std::size_t capturedTileCount() const { return captured_.size(); }
    bool isCaptured(std::uint32_t key) const { return captured_.contains(key); }
    // The union of every rectangle asked for (clamped to the surface).
    const std::optional<raster::PixelRect>& requested() const { return requested_; }

    // Captures every not yet captured tile the rectangle overlaps; returns their keys.
    std::vector<std::uint32_t> ensure(const DirtyRect& rect);
    std::vector<std::uint32_t> ensureAll();
    // Writes back the captured pixels of the captured tiles the rectangle overlaps (all of them
    // without a rectangle).
    void restore(const std::optional<DirtyRect>& rect = std::nullopt);
    // Writes back the captured pixels inside the rectangle only, leaving the rest of each tile
    // as it is (a stroke frame redraws just where its ink changed).
    void restoreWithin(const raster::PixelRect& rect);
    // The captured tiles the rectangle overlaps (all without one); their current pixels are read
    // straight from the surface (uploads need no copy).
    std::vector<TileGeometry> readCaptured(
        const std::optional<DirtyRect>& rect = std::nullopt) const;
    // Reads every captured tile's current pixels, hands each to `onTile`, and returns the tiles
    // whose bytes changed since they were captured.
    TileDiff finish(
        const std::function<void(const TileGeometry&, std::span<const std::uint8_t>)>& onTile = {});
    // Forgets every capture.
    void clear();
    // Reads every captured tile again from the surface (the pixels beneath were redrawn).
    void recapture();
    // The captured tiles and their pixels as captured.
    const std::map<std::uint32_t, TilePixels>& captured() const { return captured_; }

  private:
    std::vector<TileGeometry> overlapping(const std::optional<DirtyRect>& rect) const;

    std::shared_ptr<raster::Surface> surface_;
    TileGrid grid_;
    std::map<std::uint32_t, TilePixels> captured_;
    std::size_t capturedBytes_ = 0;
    std::optional<raster::PixelRect> requested_;
};

}  // namespace quillmoth::engine
