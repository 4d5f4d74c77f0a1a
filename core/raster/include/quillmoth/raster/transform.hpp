#pragma once

#include <optional>

#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::raster {

// An affine map (x, y) -> (a x + c y + e, b x + d y + f), the usual 2D matrix layout.
struct Transform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;

    static constexpr Transform identity() { return {}; }
    static constexpr Transform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr Transform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise on screen for negative angles, as y grows downwards (radians).
    static Transform rotation(double radians);

    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // Applies the linear part only (for directions and lengths).
    constexpr Point apply_vector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    // `then(next)` maps through this transform first, then through `next`.
    constexpr Transform then(const Transform& n) const {
        return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
                n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
    }
    // Builder forms that act in the local (pre-transform) space, like a drawing context does.
    constexpr Transform pre_translate(double tx, double ty) const {
        return translation(tx, ty).then(*this);
    }
    constexpr Transform pre_scale(double sx, double sy) const {
        return scaling(sx, sy).then(*this);
    }
    Transform pre_rotate(double radians) const { return rotation(radians).then(*this); }

    constexpr double determinant() const { return a * d - b * c; }
    std::optional<Transform> inverted() const;

    constexpr bool is_translation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    constexpr bool is_axis_aligned() const { return b == 0 && c == 0; }
    // The largest factor by which the map stretches any length (for curve tolerances).
    double max_scale() const;

    friend constexpr bool operator==(const Transform&, const Transform&) = default;
};

Rect transform_bounds(const Transform& t, Rect r);

}  // namespace quillmoth::raster
