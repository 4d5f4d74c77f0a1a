// Vector arithmetic on points, shared by the path builder and the stroker.
#pragma once

#include <cmath>

#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::raster::detail {

inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double k) {
    return {a.x * k, a.y * k};
}
inline double dot_product(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(Point a) {
    return std::sqrt(dot_product(a, a));
}

}  // namespace quillmoth::raster::detail
