#include "soft_disc.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quillmoth/brush/brush_math.hpp"

namespace quillmoth::brush {
namespace {

constexpr double kStep = 0.25;        // profile spacing in pixels
constexpr int kRows = 32;             // integration steps across the disc
constexpr double kSquareStep = 0.25;  // squared-distance spacing of the lookup table

// The normal distribution's cumulative function (Abramowitz and Stegun 7.1.26 for erf), built
// from exactly rounded operations so both builds agree.
double normalCdf(double z) {
    const double x = std::fabs(z) / 1.4142135623730951;
    const double t = 1 / (1 + 0.3275911 * x);
    const double poly =
        t * (0.254829592 +
             t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    const double erf = 1 - poly * math::exp(-x * x);
    return z >= 0 ? 0.5 * (1 + erf) : 0.5 * (1 - erf);
}

}  // namespace

const SoftDiscCache::Profile& SoftDiscCache::profile(double radius, double sigma) {
    for (const Profile& p : slots_) {
        if (p.radius == radius && p.sigma == sigma) return p;
    }
    Profile& p = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    p.radius = radius;
    p.sigma = sigma;
    p.reach = radius + 3 * sigma + 1;
    const int samples = static_cast<int>(std::ceil(p.reach / kStep)) + 2;
    p.coverage.resize(static_cast<std::size_t>(samples));
    // Coverage at distance r: ∫ g(y) [Φ((r + w(y)) / σ) − Φ((r − w(y)) / σ)] dy over the disc's
    // rows, w(y) the half chord; midpoint rule across the rows.
    const double dy = 2 * radius / kRows;
    const double norm = 1 / (sigma * 2.5066282746310002);
    for (int i = 0; i < samples; ++i) {
        const double r = i * kStep;
        double sum = 0;
        for (int k = 0; k < kRows; ++k) {
            const double y = -radius + (k + 0.5) * dy;
            const double w = std::sqrt(std::max(0.0, radius * radius - y * y));
            const double g = norm * math::exp(-(y * y) / (2 * sigma * sigma));
            sum += g * (normalCdf((r + w) / sigma) - normalCdf((r - w) / sigma)) * dy;
        }
        p.coverage[static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(sum, 0.0, 1.0));
    }
    // The same profile looked up by squared distance, so pixels need no square root.
    const auto squares = static_cast<std::size_t>(std::ceil(p.reach * p.reach / kSquareStep)) + 2;
    p.bySquare.resize(squares);
    for (std::size_t k = 0; k < squares; ++k) {
        const double pos = std::sqrt(static_cast<double>(k) * kSquareStep) / kStep;
        const auto i = std::min(static_cast<std::size_t>(pos), p.coverage.size() - 1);
        const double f = pos - static_cast<double>(i);
        const double c0 = p.coverage[i];
        const double c1 = p.coverage[std::min(i + 1, p.coverage.size() - 1)];
        p.bySquare[k] = static_cast<float>(c0 + (c1 - c0) * f);
    }
    p.base.resize(squares);
    p.slope.resize(squares);
    for (std::size_t k = 0; k < squares; ++k) {
        const double c0 = p.bySquare[k];
        const double c1 = p.bySquare[std::min(k + 1, squares - 1)];
        p.base[k] = c0;
        p.slope[k] = c1 - c0;
    }
    return p;
}

bool SoftDiscCache::draw(raster::Canvas& canvas, double x, double y, double radius, double sigma,
                         raster::Rgb8 color, double alpha, raster::BlendMode mode) {
    const raster::Transform& t = canvas.transform();
    // The profile tables grow with the square of the reach: huge dabs take the canvas path.
    constexpr double kMaxReach = 1024;
    if (!(radius + 3 * sigma < kMaxReach) || !t.is_translation() || canvas.clip_mask() ||
        (mode != raster::BlendMode::source_over && mode != raster::BlendMode::multiply)) {
        return false;
    }
    const raster::SurfaceView target = canvas.target();
    const Profile& p = profile(radius, sigma);
    const double a = std::clamp(alpha, 0.0, 1.0) * 255;
    // Where the coverage can no longer round to a visible alpha the dab ends.
    std::size_t end = p.coverage.size();
    while (end > 1 && p.coverage[end - 1] * a < 0.5) --end;
    const double reach = (static_cast<double>(end) - 1) * kStep;
    const double cx = x + t.e;
    const double cy = y + t.f;
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
    const int y1 = std::min(target.height(), static_cast<int>(std::ceil(cy + reach)));
    // Columns any row can touch; their squared offsets are shared by every row.
    const int bx0 = std::max(0, static_cast<int>(std::ceil(cx - reach - 0.5)));
    const int bx1 = std::min(target.width(), static_cast<int>(std::floor(cx + reach - 0.5)) + 1);
    if (y0 >= y1 || bx0 >= bx1) return true;
    const auto columns = static_cast<std::size_t>(bx1 - bx0);
    columnSquares_.resize(columns);
    rowSources_.resize(columns);
    rowInverses_.resize(columns);
    prepareSource(color);
    for (std::size_t k = 0; k < columns; ++k) {
        const double ddx = static_cast<double>(bx0 + static_cast<int>(k)) + 0.5 - cx;
        columnSquares_[k] = ddx * ddx;
    }
    const double reach2 = reach * reach;
    const int lastSquare = static_cast<int>(p.bySquare.size()) - 1;
    const bool multiply = mode == raster::BlendMode::multiply;
    const double* base = p.base.data();
    const double* slope = p.slope.data();
    for (int py = y0; py < y1; ++py) {
        const double ddy = py + 0.5 - cy;
        const double dy2 = ddy * ddy;
        const double span2 = reach2 - dy2;
        if (span2 <= 0) continue;
        // Only the pixels whose centres lie within the reach on this row.
        const double span = std::sqrt(span2);
        const int x0 = std::max(bx0, static_cast<int>(std::ceil(cx - span - 0.5)));
        const int x1 = std::min(bx1, static_cast<int>(std::floor(cx + span - 0.5)) + 1);
        if (x0 >= x1) continue;
        const double* squares = columnSquares_.data() + (x0 - bx0);
        const int count = x1 - x0;
        for (int k = 0; k < count; ++k) {
            // Both conversions stay far inside int's range (reach below 1024, alpha ≤ 255.5).
            const double pos = (squares[k] + dy2) * (1 / kSquareStep);
            const int i = std::min(static_cast<int>(pos), lastSquare);
            const double f = pos - i;
            // Non-negative, so truncating after adding a half rounds.
            const auto sa =
                static_cast<std::uint32_t>(static_cast<int>((base[i] + slope[i] * f) * a + 0.5));
            rowSources_[static_cast<std::size_t>(k)] = sources_[sa];
            rowInverses_[static_cast<std::size_t>(k)] = (255 - sa) * 0x01010101U;
        }
        composite(target.row(py) + 4 * static_cast<std::ptrdiff_t>(x0), count, color, multiply);
    }
    return true;
}

void SoftDiscCache::prepareSource(raster::Rgb8 color) {
    if (sourcesReady_ && sourceColor_ == color) return;
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
        const std::uint8_t px[4] = {
            raster::mul_div_255(color.r, sa), raster::mul_div_255(color.g, sa),
            raster::mul_div_255(color.b, sa), static_cast<std::uint8_t>(sa)};
        std::memcpy(&sources_[sa], px, 4);
    }
    sourceColor_ = color;
    sourcesReady_ = true;
}

void SoftDiscCache::composite(std::uint8_t* row, int count, raster::Rgb8 color, bool multiply) {
    const auto n = static_cast<std::size_t>(count);
    const auto* inverses = reinterpret_cast<const std::uint8_t*>(rowInverses_.data());
    if (multiply) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t inv = inverses[4 * k];
            const std::uint32_t sa = 255 - inv;
            if (sa == 0) continue;
            std::uint8_t* d = row + 4 * k;
            const std::uint32_t sr = raster::mul_div_255(color.r, sa);
            const std::uint32_t sg = raster::mul_div_255(color.g, sa);
            const std::uint32_t sb = raster::mul_div_255(color.b, sa);
            // Premultiplied multiply: s(1 − ab) + d(1 − as) + s·d.
            const std::uint32_t invB = 255 - d[3];
            d[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(
                255, raster::mul_div_255(sr, invB) + raster::mul_div_255(d[0], inv) +
                         raster::mul_div_255(sr, d[0])));
            d[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(
                255, raster::mul_div_255(sg, invB) + raster::mul_div_255(d[1], inv) +
                         raster::mul_div_255(sg, d[1])));
            d[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(
                255, raster::mul_div_255(sb, invB) + raster::mul_div_255(d[2], inv) +
                         raster::mul_div_255(sb, d[2])));
            d[3] = static_cast<std::uint8_t>(sa + raster::mul_div_255(d[3], inv));
        }
        return;
    }
    // Source-over on bytes: d' = s + d(255 − a)/255 with the premultiplied source looked up per
    // alpha, one plain operation per byte that the compiler turns into 16-bit vector lanes. A
    // zero alpha leaves the byte as it is (d·255/255 rounds back to d).
    const auto* sources = reinterpret_cast<const std::uint8_t*>(rowSources_.data());
    const std::size_t bytes = 4 * n;
    for (std::size_t j = 0; j < bytes; ++j) {
        const auto td = static_cast<std::uint16_t>(row[j] * inverses[j] + 128);
        const auto d = static_cast<std::uint16_t>((td + (td >> 8)) >> 8);
        row[j] = static_cast<std::uint8_t>(sources[j] + d);
    }
}

}  // namespace quillmoth::brush
