#include "quillmoth/raster/image_draw.hpp"

#include <cmath>
#include <vector>

#include "area_reduce.hpp"
#include "blend_pixel.hpp"
#include "blend_rows.hpp"
#include "coverage_rasterizer.hpp"
#include "image_sampler.hpp"
#include "paint_alpha.hpp"
#include "quillmoth/raster/composite.hpp"

namespace quillmoth::raster {
namespace {

bool is_whole(double v) {
    return std::floor(v) == v && std::fabs(v) < (1 << 30);
}

// Clears what a transparent source clears, outside the spans the shape reached.
class OutsideTracker {
  public:
    OutsideTracker(SurfaceView target, BlendMode mode)
        : target_(target), mode_(mode), active_(affects_outside_source(mode)) {}

    void span(int y, int x, int count) {
        if (!active_) return;
        clear_rows_until(y);
        std::uint8_t* row = target_.row(y);
        detail::blend_transparent_row(mode_, row, x);
        detail::blend_transparent_row(mode_, row + 4 * static_cast<std::ptrdiff_t>(x + count),
                                      target_.width() - x - count);
        next_row_ = y + 1;
    }
    void finish() {
        if (active_) clear_rows_until(target_.height());
    }

  private:
    void clear_rows_until(int y) {
        for (; next_row_ < y; ++next_row_) {
            detail::blend_transparent_row(mode_, target_.row(next_row_), target_.width());
        }
    }
    SurfaceView target_;
    BlendMode mode_;
    bool active_;
    int next_row_ = 0;
};

}  // namespace

void draw_image(SurfaceView target, ConstSurfaceView image, const Transform& image_to_target,
                const ImageOptions& options) {
    if (target.empty()) return;
    const std::uint32_t alpha8 = detail::alpha_to_8bit(options.alpha);
    const Transform& m = image_to_target;
    if (m.is_translation() && is_whole(m.e) && is_whole(m.f)) {
        composite(target, image, static_cast<int>(m.e), static_cast<int>(m.f),
                  {options.mode, options.alpha});
        return;
    }
    OutsideTracker outside(target, options.mode);
    const auto inverse = m.inverted();
    if (image.empty() || !inverse || alpha8 == 0) {
        outside.finish();
        return;
    }
    // Shrinking by more than two: average the covered source area first, then sample the
    // reduced image at about its own scale.
    Surface reduced;
    ConstSurfaceView source = image;
    Transform sample_to_target = m;
    if (options.sampling == Sampling::smooth) {
        const double sx = std::hypot(m.a, m.b);
        const double sy = std::hypot(m.c, m.d);
        const double fx = sx < 0.5 ? sx : 1.0;
        const double fy = sy < 0.5 ? sy : 1.0;
        if (fx < 1.0 || fy < 1.0) {
            reduced = detail::area_reduce(image, fx, fy);
            source = reduced.view();
            sample_to_target = Transform::scaling(1 / fx, 1 / fy).then(m);
        }
    }
    const auto target_to_sample = sample_to_target.inverted();
    if (!target_to_sample) {
        outside.finish();
        return;
    }
    detail::CoverageRasterizer rasterizer;
    rasterizer.reset(target.bounds());
    const double w = image.width();
    const double h = image.height();
    const Point corners[] = {m.apply({0, 0}), m.apply({w, 0}), m.apply({w, h}), m.apply({0, h})};
    for (int i = 0; i < 4; ++i) rasterizer.add_line(corners[i], corners[(i + 1) % 4]);

    const detail::ImageSampler sampler(source, *target_to_sample, options.sampling);
    std::vector<std::uint8_t> colors;
    std::vector<std::uint8_t> coverage;
    rasterizer.sweep(FillRule::nonzero, [&](int y, int x, const std::uint8_t* cov, int count) {
        outside.span(y, x, count);
        colors.resize(4 * static_cast<std::size_t>(count));
        sampler.sample_row(x, y, count, cov, colors.data());
        const std::uint8_t* used = cov;
        if (alpha8 != 255) {
            coverage.assign(cov, cov + count);
            for (auto& c : coverage) c = static_cast<std::uint8_t>(detail::div255(c * alpha8));
            used = coverage.data();
        }
        detail::blend_covered_row(options.mode, target.row(y) + 4 * static_cast<std::ptrdiff_t>(x),
                                  colors.data(), used, count);
    });
    outside.finish();
}

Surface resize_image(ConstSurfaceView image, int width, int height) {
    Surface out(width, height);
    if (out.empty() || image.empty()) return out;
    draw_image(out.view(), image,
               Transform::scaling(static_cast<double>(width) / image.width(),
                                  static_cast<double>(height) / image.height()),
               {BlendMode::copy, 1.0F, Sampling::smooth});
    return out;
}

}  // namespace quillmoth::raster
