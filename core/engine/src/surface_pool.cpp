/*
 * Recycles surfaces of one fixed size so that a new one need not be allocated each time. Callers
 * hand surfaces in with give, even while others still hold them, and the take methods pass out
 * only those that the pool alone still references. The byte limit bounds what is kept, not what is
 * handed out.
 */
#include "quillmoth/engine/surface_pool.hpp"

#include <algorithm>

namespace quillmoth::engine {

SurfacePool::SurfacePool(int width, int height, std::size_t maxBytes)
    : width_(width), height_(height), maxBytes_(maxBytes) {}

std::size_t SurfacePool::surfaceBytes() const {
    return static_cast<std::size_t>(std::max(0, width_)) *
           static_cast<std::size_t>(std::max(0, height_)) * 4;
}

// A recycled surface still shows its old pixels, so the caller must write every pixel. Use take
// when a defined colour is needed.
std::shared_ptr<raster::Surface> SurfacePool::takeForOverwrite() {
    // Newest first: the surfaces given last are the ones most likely no longer shared.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->use_count() != 1) continue;
        std::shared_ptr<raster::Surface> surface = std::move(*it);
        // A reverse iterator's base lies one element further on, so stepping once first makes the
        // erase hit the slot just emptied.
        kept_.erase(std::next(it).base());
        return surface;
    }
    return std::make_shared<raster::Surface>(width_, height_);
}

std::shared_ptr<raster::Surface> SurfacePool::take(raster::Rgba8 premultiplied) {
    const bool reused = std::any_of(kept_.begin(), kept_.end(),
                                    [](const auto& surface) { return surface.use_count() == 1; });
    // A new surface is built in the colour directly, which saves a separate clear.
    if (!reused) return std::make_shared<raster::Surface>(width_, height_, premultiplied);
    std::shared_ptr<raster::Surface> surface = takeForOverwrite();
    surface->clear(premultiplied);
    return surface;
}

void SurfacePool::give(std::shared_ptr<raster::Surface> surface) {
    if (!surface || surface->width() != width_ || surface->height() != height_) return;
    // For 100 by 50 pixels a surface is 20000 bytes, so a limit of 50000 keeps two and drops the
    // third.
    if ((kept_.size() + 1) * surfaceBytes() > maxBytes_) return;
    // A surface kept twice would have a use count of at least 2 and could never be handed out
    // again.
    if (std::find(kept_.begin(), kept_.end(), surface) != kept_.end()) return;
    kept_.push_back(std::move(surface));
}

}  // namespace quillmoth::engine
