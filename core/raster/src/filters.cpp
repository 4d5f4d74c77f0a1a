#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "exact_math.hpp"
#include "quillmoth/raster/filter.hpp"

namespace quillmoth::raster {
namespace {

// Lines of a blur are processed as `lanes` interleaved channels in fixed point (8 fractional
// bits), so every pass is exact integer arithmetic and conserves the total to rounding.
constexpr int kFraction = 256;

// One pass of an extended box: 2r + 1 pixels of weight 256 and, one further out on each side,
// a pixel of weight `outer` (0..255), which lets the pass have any variance, not just those of
// whole boxes (Gwosdek et al., "Theoretical foundations of Gaussian convolution by extended box
// filtering").
struct BoxPass {
    int r;
    std::int64_t outer;
};

// Three extended boxes whose variances add up to s² exactly (to 1/256 of a pixel weight).
BoxPass box_pass(double s) {
    const double v = s * s / 3.0;
    int r = static_cast<int>(std::floor((std::sqrt(12.0 * v + 1.0) - 1.0) / 2.0));
    while ((r + 1) * (r + 2) / 3.0 <= v) ++r;
    while (r > 0 && r * (r + 1) / 3.0 > v) --r;
    const double alpha =
        (2 * r + 1) * (v - r * (r + 1) / 3.0) / (2.0 * ((r + 1.0) * (r + 1.0) - v));
    return {r, static_cast<std::int64_t>(std::clamp(std::floor(alpha * 256.0 + 0.5), 0.0, 255.0))};
}

// One extended-box pass over a line of `n` positions of `lanes` interleaved values. Running sums
// are exact integers; the division by the total weight is a multiplication in double precision
// (the same IEEE operations, hence the same results, in both builds).
void box_line(const std::int32_t* in, std::int32_t* out, int n, int lanes, BoxPass p,
              std::vector<std::int32_t>& scratch) {
    const auto weight = static_cast<double>((2 * p.r + 1) * 256 + 2 * p.outer);
    const double inverse = 1.0 / weight;
    const auto outer = static_cast<double>(p.outer);
    const auto width = static_cast<std::size_t>(lanes);
    scratch.assign(2 * width, 0);
    std::int32_t* acc = scratch.data();
    const std::int32_t* zeros = scratch.data() + width;
    // Inner window of output 0 covers [−r, r].
    for (int k = 0; k <= std::min(p.r, n - 1); ++k) {
        const std::int32_t* row = in + static_cast<std::ptrdiff_t>(k) * lanes;
        for (std::size_t l = 0; l < width; ++l) acc[l] += row[l];
    }
    for (int i = 0; i < n; ++i) {
        const int before = i - p.r - 1;
        const int beyond = i + p.r + 1;
        const std::int32_t* lo =
            before >= 0 ? in + static_cast<std::ptrdiff_t>(before) * lanes : zeros;
        const std::int32_t* hi =
            beyond < n ? in + static_cast<std::ptrdiff_t>(beyond) * lanes : zeros;
        std::int32_t* o = out + static_cast<std::ptrdiff_t>(i) * lanes;
        for (std::size_t l = 0; l < width; ++l) {
            const double total =
                static_cast<double>(acc[l]) * 256.0 + static_cast<double>(lo[l] + hi[l]) * outer;
            o[l] = static_cast<std::int32_t>(total * inverse + 0.5);
        }
        // Slide the inner window: pixel i + r + 1 enters, pixel i − r leaves.
        const std::int32_t* leaving =
            i - p.r >= 0 ? in + static_cast<std::ptrdiff_t>(i - p.r) * lanes : zeros;
        for (std::size_t l = 0; l < width; ++l) acc[l] += hi[l] - leaving[l];
    }
}

// Gaussian kernel weights summing to exactly 65536, for small deviations.
std::vector<std::int32_t> gaussian_kernel(double s) {
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * s)));
    std::vector<double> w(static_cast<std::size_t>(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double v = exact::exp(-(k * k) / (2.0 * s * s));
        w[static_cast<std::size_t>(k + radius)] = v;
        total += v;
    }
    std::vector<std::int32_t> out(w.size());
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        out[i] = static_cast<std::int32_t>(std::floor(w[i] / total * 65536.0 + 0.5));
        sum += out[i];
    }
    out[static_cast<std::size_t>(radius)] += 65536 - sum;
    return out;
}

void kernel_line(const std::int32_t* in, std::int32_t* out, int n, int lanes,
                 const std::vector<std::int32_t>& kernel) {
    const int radius = static_cast<int>(kernel.size() / 2);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < lanes; ++l) {
            std::int64_t acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j < 0 || j >= n) continue;
                acc += static_cast<std::int64_t>(kernel[static_cast<std::size_t>(k + radius)]) *
                       in[j * lanes + l];
            }
            out[i * lanes + l] = static_cast<std::int32_t>((acc + 32768) >> 16);
        }
    }
}

class LineBlur {
  public:
    explicit LineBlur(double s) : small_(s < 2.0) {
        if (small_) {
            kernel_ = gaussian_kernel(s);
        } else {
            pass_ = box_pass(s);
        }
    }
    // Blurs buffer a (n × lanes); the result ends in a.
    void run(std::vector<std::int32_t>& a, std::vector<std::int32_t>& b, int n, int lanes) const {
        if (small_) {
            kernel_line(a.data(), b.data(), n, lanes, kernel_);
            a.swap(b);
            return;
        }
        for (int i = 0; i < 3; ++i) {
            box_line(a.data(), b.data(), n, lanes, pass_, sums_);
            a.swap(b);
        }
    }

  private:
    bool small_;
    std::vector<std::int32_t> kernel_;
    BoxPass pass_{};
    mutable std::vector<std::int32_t> sums_;
};

std::uint8_t from_fixed(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp((v + kFraction / 2) / kFraction, 0, 255));
}

void keep_premultiplied(std::uint8_t* p) {
    p[0] = std::min(p[0], p[3]);
    p[1] = std::min(p[1], p[3]);
    p[2] = std::min(p[2], p[3]);
}

// Per alpha, the premultiplied result of a function of the straight colour.
template <class F>
void map_straight(SurfaceView image, F f) {
    std::vector<std::uint8_t> table(256 * 256);
    for (int a = 1; a < 256; ++a) {
        for (int c = 0; c <= a; ++c) {
            const double straight = static_cast<double>(c) / a;
            const double mapped = std::clamp(f(straight), 0.0, 1.0);
            table[static_cast<std::size_t>(a * 256 + c)] =
                static_cast<std::uint8_t>(std::floor(mapped * a + 0.5));
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const std::size_t base = static_cast<std::size_t>(p[3]) * 256;
            if (p[3] == 0) continue;
            for (int c = 0; c < 3; ++c) p[c] = table[base + std::min(p[c], p[3])];
        }
    }
}

}  // namespace

int Filter::reach() const {
    double total = 0;
    for (const FilterStep& s : steps_) {
        if (s.kind != FilterStep::Kind::blur || !(s.amount > 0) || !std::isfinite(s.amount))
            continue;
        // Three box passes reach r + 1 each; the small kernel reaches its radius.
        total += s.amount < 2.0 ? std::ceil(3.0 * s.amount) : 3.0 * (box_pass(s.amount).r + 1);
    }
    return static_cast<int>(std::min(total, 1e6));
}

void gaussian_blur(SurfaceView image, double s) {
    if (!(s > 0) || !std::isfinite(s) || image.empty()) return;
    const LineBlur blur(s);
    const int w = image.width();
    const int h = image.height();
    std::vector<std::int32_t> a;
    std::vector<std::int32_t> b;
    // Rows, sixteen at a time side by side, so the inner loops run over 64 lanes.
    constexpr int kRows = 16;
    a.resize(static_cast<std::size_t>(w) * 4 * kRows);
    b.resize(a.size());
    for (int y0 = 0; y0 < h; y0 += kRows) {
        const int rows = std::min(kRows, h - y0);
        const int lanes = 4 * rows;
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = image.row(y0 + r);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    a[static_cast<std::size_t>(x * lanes + r * 4 + c)] = row[4 * x + c] * kFraction;
                }
            }
        }
        blur.run(a, b, w, lanes);
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* row = image.row(y0 + r);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    row[4 * x + c] = from_fixed(a[static_cast<std::size_t>(x * lanes + r * 4 + c)]);
                }
            }
        }
    }
    // Columns, a block of them at a time so that reads stay within cache lines.
    constexpr int kBlock = 16;
    a.resize(static_cast<std::size_t>(h) * 4 * kBlock);
    b.resize(a.size());
    for (int x0 = 0; x0 < w; x0 += kBlock) {
        const int cols = std::min(kBlock, w - x0);
        const int lanes = 4 * cols;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = image.row(y) + 4 * static_cast<std::ptrdiff_t>(x0);
            for (int l = 0; l < lanes; ++l)
                a[static_cast<std::size_t>(y * lanes + l)] = row[l] * kFraction;
        }
        blur.run(a, b, h, lanes);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = image.row(y) + 4 * static_cast<std::ptrdiff_t>(x0);
            for (int l = 0; l < lanes; ++l)
                row[l] = from_fixed(a[static_cast<std::size_t>(y * lanes + l)]);
            for (int c = 0; c < cols; ++c) keep_premultiplied(row + 4 * c);
        }
    }
}

void adjust_brightness(SurfaceView image, double amount) {
    const double k = std::max(0.0, amount);
    map_straight(image, [k](double c) { return c * k; });
}

void adjust_contrast(SurfaceView image, double amount) {
    const double k = std::max(0.0, amount);
    map_straight(image, [k](double c) { return (c - 0.5) * k + 0.5; });
}

void invert_colors(SurfaceView image, double amount) {
    const double k = std::clamp(amount, 0.0, 1.0);
    map_straight(image, [k](double c) { return k * (1 - c) + (1 - k) * c; });
}

void apply_filter(SurfaceView image, const Filter& filter) {
    for (const FilterStep& s : filter.steps()) {
        switch (s.kind) {
            case FilterStep::Kind::blur:
                gaussian_blur(image, s.amount);
                break;
            case FilterStep::Kind::brightness:
                adjust_brightness(image, s.amount);
                break;
            case FilterStep::Kind::contrast:
                adjust_contrast(image, s.amount);
                break;
            case FilterStep::Kind::invert:
                invert_colors(image, s.amount);
                break;
        }
    }
}

}  // namespace quillmoth::raster
