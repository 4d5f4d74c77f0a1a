/*
 * Turns points about a centre and derives the axis-aligned extent of a rotated box from them.
 * rotatedBounds first puts the corners in order, then sends each through rotateAbout and gathers
 * the smallest and largest coordinates. Boxes without rotation or area skip the trigonometry and
 * keep their exact coordinates.
 */
#include "quillmoth/tools/box_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "quillmoth/raster/exact_math.hpp"

namespace quillmoth::tools {

raster::Point rotateAbout(raster::Point p, raster::Point center, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    // Exact sine and cosine: both builds must place rotated boxes identically.
    const auto [s, c] = raster::exact::sin_cos(a);
    const double dx = p.x - center.x;
    const double dy = p.y - center.y;
    // With y pointing down this turns clockwise: an offset of (1, 0) at 90° becomes (0, 1), below
    // the centre.
    return {center.x + dx * c - dy * s, center.y + dx * s + dy * c};
}

BoxBounds rotatedBounds(const TransformBox& box) {
    // A mirrored box has x2 < x1 or y2 < y1, so the sides are sorted first.
    const double left = std::min(box.x1, box.x2);
    const double right = std::max(box.x1, box.x2);
    const double top = std::min(box.y1, box.y2);
    const double bottom = std::max(box.y1, box.y2);
    const raster::Point center{box.centerX(), box.centerY()};
    if (box.rotation == 0 || right == left || bottom == top) {
        return {left, right, top, bottom, center.x, center.y};
    }
    const std::array<raster::Point, 4> corners{raster::Point{left, top}, raster::Point{right, top},
                                               raster::Point{right, bottom},
                                               raster::Point{left, bottom}};
    // Infinite starting limits let the first corner set all four. A 4 × 2 box centred on (2, 1)
    // and turned by 90° ends at x 1..3, y -1..3.
    BoxBounds out{INFINITY, -INFINITY, INFINITY, -INFINITY, 0, 0};
    for (const raster::Point corner : corners) {
        const raster::Point p = rotateAbout(corner, center, box.rotation);
        out.minX = std::min(out.minX, p.x);
        out.maxX = std::max(out.maxX, p.x);
        out.minY = std::min(out.minY, p.y);
        out.maxY = std::max(out.maxY, p.y);
    }
    out.centerX = (out.minX + out.maxX) / 2;
    out.centerY = (out.minY + out.maxY) / 2;
    return out;
}

}  // namespace quillmoth::tools
