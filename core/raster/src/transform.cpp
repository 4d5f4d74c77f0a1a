/*
 * Builds, inverts and measures affine transforms, where x maps to a·x + c·y + e and y to b·x + d·y
 * + f.
 */
#include "quillmoth/raster/transform.hpp"

#include <algorithm>
#include <cmath>

#include "exact_math.hpp"

namespace quillmoth::raster {

Transform Transform::rotation(double radians) {
    const auto [s, c] = exact::sin_cos(radians);
    return {c, s, -s, c, 0, 0};
}

std::optional<Transform> Transform::inverted() const {
    const double det = determinant();
    // A NaN or infinite determinant is refused like a zero one, so callers must handle an empty
    // result. Scaling by 2 with e = 6 gives det 4, ia 0.5 and a new e of −3.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    return Transform{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

double Transform::max_scale() const {
    // Largest singular value of the linear part.
    const double p = a * a + b * b + c * c + d * d;
    // With singular values s1 and s2, p is s1² + s2² and |q| is s1·s2. Scaling by (3, 1) gives p =
    // 10, q = 3, disc = 16 and √(5 + 4) = 3.
    const double q = determinant();
    // Rounding can push this just below zero when both scales are equal, and the square root would
    // then be NaN.
    const double disc = std::max(0.0, p * p / 4 - q * q);
    return std::sqrt(p / 2 + std::sqrt(disc));
}

// The box around all four mapped corners, since a rotation or a flip can make any of them the
// extreme one.
Rect transform_bounds(const Transform& t, Rect r) {
    const Point corners[] = {t.apply({r.x0, r.y0}), t.apply({r.x1, r.y0}), t.apply({r.x0, r.y1}),
                             t.apply({r.x1, r.y1})};
    Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        out.x0 = std::min(out.x0, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.x1 = std::max(out.x1, p.x);
        out.y1 = std::max(out.y1, p.y);
    }
    return out;
}

}  // namespace quillmoth::raster
