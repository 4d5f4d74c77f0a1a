/*
 * Turns directed lines into 8-bit pixel coverage. add_line clips each line to the box set by reset
 * and stores it as a downward edge with a direction sign, relative to the box's corner. accumulate
 * then adds each edge's signed area to the cells of a band of rows, and resolve_row sums the cells
 * along a row and applies the fill rule. Because a cell holds only the change from its left
 * neighbour, an edge affects everything to its right without touching those cells.
 */
#include "coverage_rasterizer.hpp"

#include <cmath>
#include <cstring>

#include "simd.hpp"

namespace quillmoth::raster::detail {

// Starts a new shape. Clearing the vector keeps its memory for the next one.
void CoverageRasterizer::reset(PixelRect clip) {
    clip_ = clip;
    edges_.clear();
    min_x_ = min_y_ = 0;
    max_x_ = max_y_ = -1;
}

void CoverageRasterizer::add_line(Point from, Point to) {
    if (clip_.empty()) return;
    double x0 = from.x - clip_.x;
    double y0 = from.y - clip_.y;
    double x1 = to.x - clip_.x;
    double y1 = to.y - clip_.y;
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
        return;
    }
    // A horizontal line has no height and so adds no winding; skipping it also avoids dividing by
    // zero below.
    if (y0 == y1) return;
    float dir = 1.0F;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0F;
    }
    const double height = clip_.height;
    // Parts above or below the box can simply be dropped, because winding only carries along a
    // row.
    if (y1 <= 0 || y0 >= height) return;
    const double slope = (x1 - x0) / (y1 - y0);
    // Moves the end along the line to the box: from (0, -10) to (20, 10) the slope is 1, so the
    // line now starts at (10, 0).
    if (y0 < 0) {
        x0 += (0 - y0) * slope;
        y0 = 0;
    }
    if (y1 > height) {
        x1 -= (y1 - height) * slope;
        y1 = height;
    }
    push_clipped_x(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                   static_cast<float>(y1), dir);
}

// Parts left of the clip become vertical lines on its left edge (they still wind the pixels to
// their right); parts right of it become vertical lines just past its right edge.
void CoverageRasterizer::push_clipped_x(float x0, float y0, float x1, float y1, float dir) {
    const auto width = static_cast<float>(clip_.width);
    if (x0 >= 0 && x1 >= 0 && x0 <= width && x1 <= width) {
        push(x0, y0, x1, y1, dir);
        return;
    }
    // Split where the line crosses x = 0 and x = width; each piece then lies in one region.
    float cuts[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    int n = 1;
    for (const float bound : {0.0F, width}) {
        // With width 10, a line from x = -5 to 15 is cut at 0.25 and 0.75 of its length.
        if ((x0 < bound) != (x1 < bound)) cuts[n++] = (bound - x0) / (x1 - x0);
    }
    cuts[n] = 1.0F;
    // A line running leftwards meets the right bound first, so its cuts were found in reverse
    // order.
    if (n == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
    for (int i = 0; i < n; ++i) {
        const float ta = cuts[i];
        const float tb = cuts[i + 1];
        const float ya = y0 + (y1 - y0) * ta;
        // The last piece ends exactly at y1, so rounding can't open a gap in the winding.
        const float yb = i + 1 == n ? y1 : y0 + (y1 - y0) * tb;
        // The midpoint decides the region, since the piece's ends lie on the bounds, where
        // rounding could tip them either way.
        const float xm = x0 + (x1 - x0) * (0.5F * (ta + tb));
        float xa = i == 0 ? x0 : x0 + (x1 - x0) * ta;
        float xb = i + 1 == n ? x1 : x0 + (x1 - x0) * tb;
        if (xm < 0) {
            xa = xb = 0;
        } else if (xm > width) {
            xa = xb = width;
        } else {
            xa = std::clamp(xa, 0.0F, width);
            xb = std::clamp(xb, 0.0F, width);
        }
        push(xa, ya, xb, yb, dir);
    }
}

void CoverageRasterizer::push(float x0, float y0, float x1, float y1, float dir) {
    // Drops pieces without height, which accumulate would divide by.
    if (!(y1 > y0)) return;
    if (edges_.empty()) {
        min_x_ = std::min(x0, x1);
        max_x_ = std::max(x0, x1);
        min_y_ = y0;
        max_y_ = y1;
    } else {
        min_x_ = std::min({min_x_, x0, x1});
        max_x_ = std::max({max_x_, x0, x1});
        min_y_ = std::min(min_y_, y0);
        max_y_ = std::max(max_y_, y1);
    }
    edges_.push_back({x0, y0, x1, y1, dir});
}

PixelRect CoverageRasterizer::bounds() const {
    if (edges_.empty()) return {};
    const int x0 = static_cast<int>(std::floor(min_x_));
    const int y0 = static_cast<int>(std::floor(min_y_));
    // The extra column takes in the cell to the right of the last edge: one at x = 7.2 writes
    // cells 7 and 8, and the exclusive right end is 9.
    const int x1 = std::min(static_cast<int>(std::ceil(max_x_)) + 1, clip_.width);
    const int y1 = std::min(static_cast<int>(std::ceil(max_y_)), clip_.height);
    return intersect({clip_.x + x0, clip_.y + y0, x1 - x0, y1 - y0}, clip_);
}

void CoverageRasterizer::sort_edges_by_top() {
    std::sort(edges_.begin(), edges_.end(),
              [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
}

// Adds only the part of the edge inside this band, so a long edge can be passed again for each
// band it crosses.
void CoverageRasterizer::accumulate(const Edge& e, int band_top, int band_rows, int left,
                                    int stride) {
    const auto top = static_cast<float>(band_top);
    const float bottom = top + static_cast<float>(band_rows);
    const float y_start = std::max(e.y0, top);
    const float y_end = std::min(e.y1, bottom);
    if (!(y_end > y_start)) return;
    const float dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    const auto shift = static_cast<float>(left);
    float x = e.x0 + (y_start - e.y0) * dxdy - shift;
    const int row_first = static_cast<int>(y_start) - band_top;
    const int row_last = std::min(static_cast<int>(std::ceil(y_end)) - band_top, band_rows);
    const auto max_x = static_cast<float>(stride - kRowPadding);
    for (int row = row_first; row < row_last; ++row) {
        const float row_y = top + static_cast<float>(row);
        // The height the edge covers within this row: from y = 3.25 to 3.75 it is 0.5.
        const float dy = std::min(row_y + 1.0F, y_end) - std::max(row_y, y_start);
        float x_next = x + dxdy * dy;
        // Rounding may carry a coordinate a hair outside the box; keep it inside.
        x = std::clamp(x, 0.0F, max_x);
        x_next = std::clamp(x_next, 0.0F, max_x);
        const float d = dy * e.dir;
        const float xa = std::min(x, x_next);
        const float xb = std::max(x, x_next);
        const float xa_floor = std::floor(xa);
        const int xa_i = static_cast<int>(xa_floor);
        const float xb_ceil = std::ceil(xb);
        const int xb_i = static_cast<int>(xb_ceil);
        float* a = area_.data() + static_cast<std::ptrdiff_t>(row) * stride;
        auto& lo = row_min_[static_cast<std::size_t>(row)];
        auto& hi = row_max_[static_cast<std::size_t>(row)];
        // The touched range has to include every cell written, since resolve_row sums and clears
        // just the range it is given.
        lo = std::min(lo, xa_i);
        if (xb_i <= xa_i + 1) {
            // Within one pixel column: the trapezoid's area splits by the mean x.
            const float xm = 0.5F * (x + x_next) - xa_floor;
            // A vertical edge at x = 2.25 over a full row adds 0.75 to cell 2 and 0.25 to cell 3,
            // so the running sum is 0.75 there and 1 from pixel 3 on.
            a[xa_i] += d - d * xm;
            a[xa_i + 1] += d * xm;
            hi = std::max(hi, xa_i + 1);
        } else {
            // Across several columns, the end cells get triangles and those between get equal
            // steps. From x = 0.5 to 2.5 with d = 1 the cells receive 0.0625, 0.4375, 0.4375 and
            // 0.0625, which again total d.
            const float s = 1.0F / (xb - xa);
            const float xa_f = xa - xa_floor;
            const float a0 = 0.5F * s * (1.0F - xa_f) * (1.0F - xa_f);
            const float xb_f = xb - xb_ceil + 1.0F;
            const float am = 0.5F * s * xb_f * xb_f;
            a[xa_i] += d * a0;
            if (xb_i == xa_i + 2) {
                a[xa_i + 1] += d * (1.0F - a0 - am);
            } else {
                const float a1 = s * (1.5F - xa_f);
                a[xa_i + 1] += d * (a1 - a0);
                const float step = d * s;
                for (int xi = xa_i + 2; xi < xb_i - 1; ++xi) a[xi] += step;
                const float a2 = a1 + static_cast<float>(xb_i - xa_i - 3) * s;
                a[xb_i - 1] += d * (1.0F - a2 - am);
            }
            a[xb_i] += d * am;
            hi = std::max(hi, xb_i);
        }
        x = x_next;
    }
}

// The running sum of a row, four cells at a time (a fixed order of additions, so both builds
// agree), turned into coverage by the fill rule. Clears the cells it reads.
void CoverageRasterizer::resolve_row(FillRule rule, int row, int lo, int hi, int stride) {
    using f32x4 = simd::f32x4;
    float* a = area_.data() + static_cast<std::ptrdiff_t>(row) * stride;
    std::uint8_t* out = coverage_.data();
    const f32x4 zero{};
    const f32x4 one{1.0F, 1.0F, 1.0F, 1.0F};
    const f32x4 two = one + one;
    f32x4 carry{};
    // Works in whole groups of four, so up to three cells past hi are read, cleared and written;
    // both buffers need that room.
    for (int x = lo; x <= hi; x += 4) {
        f32x4 v;
        std::memcpy(&v, a + x, sizeof v);
        std::memcpy(a + x, &zero, sizeof zero);
        // Two shifted additions make the prefix sum: (a, b, c, d) becomes (a, a+b, b+c, c+d), then
        // (a, a+b, a+b+c, a+b+c+d).
        v += __builtin_shufflevector(v, zero, 4, 0, 1, 2);
        v += __builtin_shufflevector(v, zero, 4, 5, 0, 1);
        v += carry;
        carry = __builtin_shufflevector(v, v, 3, 3, 3, 3);
        // The sign only tells the winding direction; coverage depends on the size.
        f32x4 c = v < zero ? -v : v;
        if (rule == FillRule::nonzero) {
            c = c > one ? one : c;
        } else {
            // Distance to the nearest even winding, folded into 0..1.
            const f32x4 halves =
                __builtin_convertvector(__builtin_convertvector(c * 0.5F, simd::i32x4), f32x4);
            // A winding of 2.25 leaves 0.25, while 1.25 is folded back to 0.75.
            c -= two * halves;
            c = c > one ? two - c : c;
        }
        // The conversion truncates, so adding 0.5 rounds to the nearest value.
        const simd::i32x4 q = __builtin_convertvector(c * 255.0F + 0.5F, simd::i32x4);
        out[x] = static_cast<std::uint8_t>(q[0]);
        out[x + 1] = static_cast<std::uint8_t>(q[1]);
        out[x + 2] = static_cast<std::uint8_t>(q[2]);
        out[x + 3] = static_cast<std::uint8_t>(q[3]);
    }
}

}  // namespace quillmoth::raster::detail
