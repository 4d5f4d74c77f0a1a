#pragma once

// Anti-aliased scan conversion by exact area coverage: every line adds its signed area to the
// pixels it crosses and the cover to the pixel after them; a running sum along each row gives the
// winding-weighted area of each pixel, to which the fill rule is applied. No sorting of
// crossings, no sub-sampling; work is done in row bands so memory stays small for large shapes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "quillmoth/raster/fill_rule.hpp"
#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::raster::detail {

class CoverageRasterizer {
  public:
    // Starts a new shape whose coverage is wanted only inside `clip` (target pixels).
    void reset(PixelRect clip);
    void add_line(Point from, Point to);

    bool empty() const { return edges_.empty(); }
    // The pixels the added lines can cover, inside the clip.
    PixelRect bounds() const;

    // Calls sink(y, x, coverage, count) for each row of the shape, left to right, with one 8-bit
    // coverage value per pixel from column x on (zeros may appear inside the span).
    template <class Sink>
    void sweep(FillRule rule, Sink&& sink);

  private:
    // Cells past a row's last pixel: one for the cover of lines on the right edge, the rest so
    // that rows can be resolved four cells at a time.
    static constexpr int kRowPadding = 6;
    struct Edge {
        float x0, y0, x1, y1;  // y0 < y1, relative to the clip's corner
        float dir;             // +1 when the line runs downwards, -1 upwards
    };
    void push_clipped_x(float x0, float y0, float x1, float y1, float dir);
    void push(float x0, float y0, float x1, float y1, float dir);
    void sort_edges_by_top();
    void accumulate(const Edge& e, int band_top, int band_rows, int left, int stride);
    void resolve_row(FillRule rule, int row, int lo, int hi, int stride);

    PixelRect clip_{};
    std::vector<Edge> edges_;
    float min_x_ = 0, max_x_ = 0, min_y_ = 0, max_y_ = 0;
    // Band storage, reused between shapes.
    std::vector<float> area_;
    std::vector<int> row_min_, row_max_;
    std::vector<std::uint8_t> coverage_;
    std::vector<const Edge*> active_;
};

template <class Sink>
void CoverageRasterizer::sweep(FillRule rule, Sink&& sink) {
    const PixelRect box = bounds();
    if (box.empty()) return;
    const int left = box.x - clip_.x;
    const int top = box.y - clip_.y;
    const int stride = box.width + kRowPadding;
    constexpr int kBandCells = 1 << 16;
    const int band_rows = std::max(1, std::min(box.height, kBandCells / stride));
    area_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(band_rows), 0.0F);
    row_min_.assign(static_cast<std::size_t>(band_rows), 0);
    row_max_.assign(static_cast<std::size_t>(band_rows), 0);
    coverage_.resize(static_cast<std::size_t>(stride) + 4);
    sort_edges_by_top();
    active_.clear();
    std::size_t next = 0;
    for (int band_top = top; band_top < top + box.height; band_top += band_rows) {
        const int rows = std::min(band_rows, top + box.height - band_top);
        const auto band_bottom = static_cast<float>(band_top + rows);
        while (next < edges_.size() && edges_[next].y0 < band_bottom) {
            active_.push_back(&edges_[next++]);
        }
        for (int r = 0; r < rows; ++r) {
            row_min_[static_cast<std::size_t>(r)] = stride;
            row_max_[static_cast<std::size_t>(r)] = -1;
        }
        std::size_t kept = 0;
        for (const Edge* e : active_) {
            accumulate(*e, band_top, rows, left, stride);
            if (e->y1 > band_bottom) active_[kept++] = e;
        }
        active_.resize(kept);
        for (int r = 0; r < rows; ++r) {
            const int lo = row_min_[static_cast<std::size_t>(r)];
            const int hi = std::min(row_max_[static_cast<std::size_t>(r)], stride - 1);
            if (hi < lo) continue;
            resolve_row(rule, r, lo, hi, stride);
            const int count = std::min(hi, box.width) - lo;
            if (count > 0) {
                sink(clip_.y + band_top + r, clip_.x + left + lo, coverage_.data() + lo, count);
            }
        }
    }
}

}  // namespace quillmoth::raster::detail
