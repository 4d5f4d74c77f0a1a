#pragma once

#include <algorithm>
#include <optional>

#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::engine {

// What the next composite has to redraw: nothing, a rectangle of document pixels (what strokes
// touched), or the whole display (after layer-level changes).
class RenderRegion {
  public:
    void addWhole() { whole_ = true; }
    void add(const raster::PixelRect& rect) {
        if (rect.empty()) return;
        if (!rect_) {
            rect_ = rect;
            return;
        }
        const int left = std::min(rect_->x, rect.x);
        const int top = std::min(rect_->y, rect.y);
        const int right = std::max(rect_->right(), rect.right());
        const int bottom = std::max(rect_->bottom(), rect.bottom());
        rect_ = raster::PixelRect{left, top, right - left, bottom - top};
    }
    void add(const RenderRegion& other) {
        if (other.whole_) whole_ = true;
        if (other.rect_) add(*other.rect_);
    }
    bool whole() const { return whole_; }
    bool empty() const { return !whole_ && !rect_; }
    // The rectangle to redraw when the region is not whole.
    const std::optional<raster::PixelRect>& rect() const { return rect_; }

  private:
    bool whole_ = false;
    std::optional<raster::PixelRect> rect_;
};

}  // namespace quillmoth::engine
