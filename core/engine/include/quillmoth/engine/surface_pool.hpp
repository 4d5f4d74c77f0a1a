#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// Document-size surfaces kept for reuse. A new one is one large allocation that the system
// hands out as fresh pages, cleared and faulted in one by one; undo and redo of structure entries
// remove and re-create whole layers, so reusing the memory of layers that left the stack keeps
// them close to the cost of copying the pixels.
inline constexpr std::size_t kSurfacePoolBytes = 268'435'456;

class SurfacePool {
  public:
    SurfacePool(int width, int height, std::size_t maxBytes = kSurfacePoolBytes);

    // A surface whose pixels are left as they are, for a caller that overwrites every one.
    std::shared_ptr<raster::Surface> takeForOverwrite();
    // A surface with every pixel set to `premultiplied`.
    std::shared_ptr<raster::Surface> take(raster::Rgba8 premultiplied = {});
    // Keeps a surface a layer no longer uses while the pool has room. One still shared (by a
    // stack capture) is only handed out again once the pool holds the last reference.
    void give(std::shared_ptr<raster::Surface> surface);
    void clear() { kept_.clear(); }
    std::size_t size() const { return kept_.size(); }

  private:
    std::size_t surfaceBytes() const;

    int width_;
    int height_;
    std::size_t maxBytes_;
    std::vector<std::shared_ptr<raster::Surface>> kept_;
};

}  // namespace quillmoth::engine
