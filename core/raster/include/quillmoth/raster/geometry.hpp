#pragma once

#include <algorithm>

namespace quillmoth::raster {

// A position in document pixels; y grows downwards.
struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// A rectangle of whole pixels: columns x..x+width-1, rows y..y+height-1.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr bool contains(int px, int py) const {
        return px >= x && py >= y && px < right() && py < bottom();
    }
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

constexpr PixelRect intersect(PixelRect a, PixelRect b) {
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.right(), b.right());
    const int y1 = std::min(a.bottom(), b.bottom());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The smallest rectangle holding both; an empty rectangle adds nothing.
constexpr PixelRect unite(PixelRect a, PixelRect b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.right(), b.right()) - x0, std::max(a.bottom(), b.bottom()) - y0};
}

// A rectangle with fractional edges, as geometry produces it.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    constexpr bool empty() const { return !(x1 > x0 && y1 > y0); }
    constexpr double width() const { return x1 - x0; }
    constexpr double height() const { return y1 - y0; }
    friend constexpr bool operator==(Rect, Rect) = default;
};

// The whole pixels a rectangle touches.
PixelRect pixel_bounds(Rect r);

}  // namespace quillmoth::raster
