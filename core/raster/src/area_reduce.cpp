/*
 * Shrinks an image by area averaging, split into a vertical and a horizontal pass. Weights for
 * both axes are computed once up front; each output row then blends its source rows into one float
 * row, and each output pixel blends a run of columns from that row. Values stay in float until the
 * end, so each channel is rounded only once.
 */
#include "area_reduce.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmoth::raster::detail {
namespace {

// For each output index: the first source index and the overlap of each source pixel.
struct Weights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weight;  // concatenated, normalised to sum 1 per output
    // Where each output's run starts in weight; needed because runs differ in length.
    std::vector<std::size_t> offset;
};

// Output i covers the source span from i/factor to (i+1)/factor, cut at the image edge. With 5
// source pixels and factor 0.4, output 0 covers 0 to 2.5: the overlaps 1, 1, 0.5 become weights
// 0.4, 0.4, 0.2.
Weights make_weights(int source_size, double factor, int out_size) {
    Weights w;
    w.first.resize(static_cast<std::size_t>(out_size));
    w.count.resize(static_cast<std::size_t>(out_size));
    w.offset.resize(static_cast<std::size_t>(out_size));
    for (int i = 0; i < out_size; ++i) {
        const double lo = i / factor;
        const double hi = std::min((i + 1) / factor, static_cast<double>(source_size));
        const int first = std::min(static_cast<int>(std::floor(lo)), source_size - 1);
        // Inclusive, and never before first, so each output has at least one source pixel. A span
        // ending exactly at 2 stops at pixel 1.
        const int last =
            std::max(first, std::min(static_cast<int>(std::ceil(hi)), source_size) - 1);
        w.first[static_cast<std::size_t>(i)] = first;
        w.count[static_cast<std::size_t>(i)] = last - first + 1;
        w.offset[static_cast<std::size_t>(i)] = w.weight.size();
        double total = 0;
        const std::size_t start = w.weight.size();
        for (int j = first; j <= last; ++j) {
            const double overlap = std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j));
            w.weight.push_back(static_cast<float>(std::max(overlap, 0.0)));
            total += std::max(overlap, 0.0);
        }
        // Dividing by the overlap actually found keeps a cut-off last pixel at full strength: 5
        // pixels at factor 0.5 leave output 2 only pixel 4, with weight 1.
        for (std::size_t k = start; k < w.weight.size(); ++k) {
            w.weight[k] = total > 0 ? static_cast<float>(w.weight[k] / total) : 0.0F;
        }
    }
    return w;
}

// The small subtraction absorbs floating-point excess: 100 * 0.07 comes out just above 7 and would
// otherwise round up to 8.
int output_size(int source_size, double factor) {
    return std::max(1, static_cast<int>(std::ceil(source_size * factor - 1e-9)));
}

}  // namespace

Surface area_reduce(ConstSurfaceView image, double fx, double fy) {
    if (image.empty()) return {};
    const int out_w = output_size(image.width(), fx);
    const int out_h = output_size(image.height(), fy);
    const Weights wx = make_weights(image.width(), fx, out_w);
    const Weights wy = make_weights(image.height(), fy, out_h);
    Surface out(out_w, out_h);
    std::vector<float> column_sum(4 * static_cast<std::size_t>(image.width()));
    for (int oy = 0; oy < out_h; ++oy) {
        // Vertical pass into one row of sums, then the horizontal pass straight to the output.
        std::fill(column_sum.begin(), column_sum.end(), 0.0F);
        const auto iy = static_cast<std::size_t>(oy);
        for (int k = 0; k < wy.count[iy]; ++k) {
            const float weight = wy.weight[wy.offset[iy] + static_cast<std::size_t>(k)];
            const std::uint8_t* src = image.row(wy.first[iy] + k);
            for (std::size_t i = 0; i < column_sum.size(); ++i) column_sum[i] += weight * src[i];
        }
        std::uint8_t* dst = out.view().row(oy);
        for (int ox = 0; ox < out_w; ++ox, dst += 4) {
            const auto ix = static_cast<std::size_t>(ox);
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < wx.count[ix]; ++k) {
                const float weight = wx.weight[wx.offset[ix] + static_cast<std::size_t>(k)];
                const float* s = column_sum.data() + 4 * static_cast<std::size_t>(wx.first[ix] + k);
                for (int c = 0; c < 4; ++c) acc[c] += weight * s[c];
            }
            const auto to8 = [](float v) {
                return static_cast<std::uint8_t>(std::clamp(v + 0.5F, 0.0F, 255.0F));
            };
            const std::uint8_t a = to8(acc[3]);
            // Capping colours at the rounded alpha keeps the result valid premultiplied data.
            dst[0] = std::min(to8(acc[0]), a);
            dst[1] = std::min(to8(acc[1]), a);
            dst[2] = std::min(to8(acc[2]), a);
            dst[3] = a;
        }
    }
    return out;
}

}  // namespace quillmoth::raster::detail
