/*
 * Joins changed areas kept in fractional coordinates and turns them into whole pixel rectangles
 * that lie inside a surface.
 */
#include "quillmoth/engine/dirty_rect.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::engine {

DirtyRect unite(const DirtyRect& a, const DirtyRect& b) {
    // An empty rectangle is skipped, as its position would otherwise stretch the result.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const double left = std::min(a.left, b.left);
    const double top = std::min(a.top, b.top);
    const double right = std::max(a.left + a.width, b.left + b.width);
    const double bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

std::optional<raster::PixelRect> clampToSurface(const DirtyRect& rect, int width, int height) {
    if (rect.empty()) return std::nullopt;
    // Rounds outwards so that partly touched pixels are included: left 1.2 and width 2 cover
    // pixels 1 to 3, giving x 1 and width 3.
    const double left = std::max(0.0, std::floor(rect.left));
    const double top = std::max(0.0, std::floor(rect.top));
    const double right = std::min(static_cast<double>(width), std::ceil(rect.left + rect.width));
    const double bottom = std::min(static_cast<double>(height), std::ceil(rect.top + rect.height));
    // A rectangle wholly outside ends up reversed: left 120 on a surface 100 wide has its right
    // edge cut to 100.
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    const int x = static_cast<int>(left);
    const int y = static_cast<int>(top);
    return raster::PixelRect{x, y, static_cast<int>(right) - x, static_cast<int>(bottom) - y};
}

}  // namespace quillmoth::engine
