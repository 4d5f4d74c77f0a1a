// The liquify distortion: for each pixel under the brush a source position is found by mode and
// the source sampled there. All trigonometry is exact math (IEEE operations only), so native and
// WebAssembly builds distort byte for byte alike.
#include "quillmoth/tools/liquify.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/raster/exact_math.hpp"

namespace quillmoth::tools {

namespace math = brush::math;

namespace {

// Indexed by the enum's value in both directions, so the order must match LiquifyMode exactly.
constexpr std::array<std::string_view, 8> kModeIds{
    "push", "twirl-left", "twirl-right", "pinch", "expand", "crystals", "edge", "reconstruct"};

// Rounds halves up, as the page's Math.round does.
double roundHalfUp(double v) {
    // std::round would differ on negative halves: -2.5 gives -2 here, not -3.
    return std::floor(v + 0.5);
}

std::uint8_t toChannel(double v) {
    return static_cast<std::uint8_t>(std::clamp(roundHalfUp(v), 0.0, 255.0));
}

// Position noise in [0, 1).
double hash(double x, double y) {
    // Depends on the coordinates alone, so a pixel gets the same noise on every stamp and in every
    // run.
    return math::frac(math::sin(x * 127.1 + y * 311.7) * 43758.5453);
}

// Reads a tightly packed RGBA region without owning it; the pixels must outlive the sampler.
struct Sampler {
    std::span<const std::uint8_t> pixels;
    int width;
    int height;

    // Bilinear, in x then in y; samples outside the region are transparent black.
    void sample(double su, double sv, std::uint8_t* out) const {
        // Positions up to one pixel outside still blend with the border: su = -0.25 takes three
        // quarters of column 0. The negated test also catches NaN, and the limits keep the int
        // casts below in range.
        if (!(su >= -1 && sv >= -1 && su < width && sv < height)) {
            std::memset(out, 0, 4);
            return;
        }
        // Floor, not truncation, so that -0.25 belongs to column -1 with a fraction of 0.75.
        const double fu = std::floor(su);
        const double fv = std::floor(sv);
        const double fx = su - fu;
        const double fy = sv - fv;
        const int x0 = static_cast<int>(fu);
        const int y0 = static_cast<int>(fv);
        static constexpr std::array<std::uint8_t, 4> kNone{};
        const auto at = [this](int x, int y) -> const std::uint8_t* {
            if (x < 0 || y < 0 || x >= width || y >= height) return kNone.data();
            return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        };
        const std::uint8_t* p00 = at(x0, y0);
        const std::uint8_t* p10 = at(x0 + 1, y0);
        const std::uint8_t* p01 = at(x0, y0 + 1);
        const std::uint8_t* p11 = at(x0 + 1, y0 + 1);
        for (int c = 0; c < 4; ++c) {
            const double top = p00[c] * (1 - fx) + p10[c] * fx;
            const double bottom = p01[c] * (1 - fx) + p11[c] * fx;
            out[c] = toChannel(top * (1 - fy) + bottom * fy);
        }
    }
};

}  // namespace

std::optional<LiquifyMode> liquifyModeFromId(std::string_view id) {
    for (std::size_t i = 0; i < kModeIds.size(); ++i) {
        if (kModeIds[i] == id) return static_cast<LiquifyMode>(i);
    }
    return std::nullopt;
}

std::string_view liquifyModeId(LiquifyMode mode) {
    // at() throws for a value outside the enum instead of reading past the table.
    return kModeIds.at(static_cast<std::size_t>(mode));
}

bool isDirectionalLiquifyMode(LiquifyMode mode) {
    return mode == LiquifyMode::push || mode == LiquifyMode::edge;
}

LiquifyRegion liquifyRegion(double cx, double cy, double radius, int width, int height) {
    // Clamped in floating point first, so that far-away centres cannot overflow an int.
    const auto clampTo = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    LiquifyRegion region;
    // The right and bottom margins are one larger because those sides are exclusive: centre 10 and
    // radius 4 give 5..16. A stamp wholly off the surface clamps both sides to the same edge and
    // leaves an empty region.
    region.left = clampTo(std::floor(cx - radius - 1), width);
    region.top = clampTo(std::floor(cy - radius - 1), height);
    region.right = clampTo(std::ceil(cx + radius + 2), width);
    region.bottom = clampTo(std::ceil(cy + radius + 2), height);
    return region;
}

double liquifyStrength(const LiquifyStamp& stamp) {
    const double p = std::clamp(stamp.pressure, 0.0, 1.0);
    const double pen = std::clamp(stamp.pointerPressure, 0.0, 1.0);
    // The pressure parameter blends between ignoring the pen and following it: 0.5 with a pen at
    // 0.4 gives 0.2 + 0.5 = 0.7 before the amount.
    return (pen * p + (1 - p)) * std::clamp(stamp.amount, 0.0, 1.0);
}

double liquifyWeight(double distance, double radius, double strength) {
    // The clamp keeps distances beyond the radius at the rim's weight.
    return strength * math::smoothstep(1 - std::clamp(distance / radius, 0.0, 1.0));
}

void distortLiquifyRegion(std::span<const std::uint8_t> source, std::span<std::uint8_t> result,
                          int width, int height, double cx, double cy, const LiquifyStamp& stamp,
                          std::span<const std::uint8_t> baseline) {
    // Negative sizes count as zero, since casting them straight to size_t would give huge values.
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, width)) *
                              static_cast<std::size_t>(std::max(0, height)) * 4;
    // On a size mismatch the result is left untouched; the later early returns leave it as a copy
    // of the source.
    if (source.size() != bytes || result.size() != bytes) return;
    // Pixels the loop skips keep this copy. The sampler reads only the source, so the visiting
    // order cannot affect the outcome.
    std::copy(source.begin(), source.end(), result.begin());
    const double strength = liquifyStrength(stamp);
    const double radius = stamp.radius;
    if (!(strength > 0) || !(radius > 0)) return;
    if (stamp.mode == LiquifyMode::reconstruct && baseline.size() != bytes) return;

    const double distortion = stamp.distortion;
    const double length = std::sqrt(stamp.dirX * stamp.dirX + stamp.dirY * stamp.dirY);
    // A drag without length gets direction (0, 0) instead of a division by zero, which leaves push
    // with only its noise.
    const double dirLength = length == 0 ? 1 : length;
    const double ex = stamp.dirX / dirLength;
    const double ey = stamp.dirY / dirLength;
    // The drag direction turned by a quarter, used by the edge mode to measure sideways distance.
    const double nx = -ey;
    const double ny = ex;
    const double twoPi = 2 * math::kPi;
    const double sector = twoPi / 8;
    const Sampler sampler{source, width, height};

    // The lower limits may reach the size and the upper ones -1, so a stamp outside the region
    // gives empty loops.
    const int u0 = static_cast<int>(std::clamp(std::floor(cx - radius), 0.0, double(width)));
    const int u1 = static_cast<int>(std::clamp(std::ceil(cx + radius), -1.0, double(width - 1)));
    const int v0 = static_cast<int>(std::clamp(std::floor(cy - radius), 0.0, double(height)));
    const int v1 = static_cast<int>(std::clamp(std::ceil(cy + radius), -1.0, double(height - 1)));
    for (int v = v0; v <= v1; ++v) {
        for (int u = u0; u <= u1; ++u) {
            const double dx = u - cx;
            const double dy = v - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius) continue;
            const double w = liquifyWeight(d, radius, strength);
            if (!(w > 0)) continue;
            const std::size_t at = (static_cast<std::size_t>(v) * width + u) * 4;
            if (stamp.mode == LiquifyMode::reconstruct) {
                // The boost restores faster than the weight alone: 0.5 blends in 80 % of the
                // baseline, and from 0.625 the pixel returns to it fully.
                const double r = std::min(1.0, 1.6 * w);
                for (int c = 0; c < 4; ++c) {
                    result[at + c] = toChannel(source[at + c] * (1 - r) + baseline[at + c] * r);
                }
                continue;
            }
            // Without distortion the noise terms vanish; their sines are not worth computing.
            double j = 0;
            double cosPhi = 0;
            double sinPhi = 0;
            if (distortion != 0) {
                // A signed length of at most half of distortion × radius, so ±10 pixels for 0.5
                // and 40. The shifted coordinates below give the angle a different noise value
                // from the length.
                j = (hash(u, v) - 0.5) * distortion * radius;
                const auto phi = raster::exact::sin_cos(twoPi * hash(u + 13, v - 9));
                cosPhi = phi.cos;
                sinPhi = phi.sin;
            }
            double su = u;
            double sv = v;
            switch (stamp.mode) {
                case LiquifyMode::push: {
                    // Sampling behind the pixel moves the picture along the drag. Weight 0.5 and
                    // radius 40 reach back 4.4 pixels.
                    const double k = w * radius * 0.22;
                    su = u - ex * k + cosPhi * j * w;
                    sv = v - ey * k + sinPhi * j * w;
                    break;
                }
                case LiquifyMode::twirlLeft:
                case LiquifyMode::twirlRight: {
                    const double s = stamp.mode == LiquifyMode::twirlLeft ? -1 : 1;
                    // In radians, at most 0.1 without distortion. It turns the sampling position,
                    // so the picture itself turns the other way.
                    const double theta = s * w * (0.1 + 0.35 * distortion);
                    const auto [st, ct] = raster::exact::sin_cos(theta);
                    su = cx + dx * ct - dy * st + 0.15 * j * cosPhi;
                    sv = cy + dx * st + dy * ct + 0.15 * j * sinPhi;
                    break;
                }
                case LiquifyMode::pinch:
                case LiquifyMode::expand: {
                    // Factors above 1 sample farther out and shrink the picture towards the
                    // centre; those below 1 enlarge it. At full weight without distortion, an
                    // offset of 10 reads from 10.7 or 9.3. The floor of 0.05 keeps the expand
                    // factor from reaching zero and flipping the picture.
                    const double k = stamp.mode == LiquifyMode::pinch
                                         ? 1 + w * (0.07 + 0.05 * distortion)
                                         : std::max(0.05, 1 - w * (0.07 + 0.04 * distortion));
                    su = cx + dx * k + cosPhi * j * w;
                    sv = cy + dy * k + sinPhi * j * w;
                    break;
                }
                case LiquifyMode::crystals: {
                    // Snaps the pixel's angle to the nearest multiple of 45°, so 50° becomes 45°,
                    // while its distance from the centre stays the same.
                    double alpha = roundHalfUp(math::atan2(dy, dx) / sector) * sector;
                    if (distortion != 0) {
                        // Rounding the quartered coordinates gives neighbouring pixels in a 4 × 4
                        // cell the same angle shift, which makes facets rather than grain.
                        alpha += (hash(roundHalfUp(u / 4.0), roundHalfUp(v / 4.0)) - 0.5) *
                                 distortion * 0.9;
                    }
                    const auto a = raster::exact::sin_cos(alpha);
                    const double tx = cx + d * a.cos;
                    const double ty = cy + d * a.sin;
                    // Goes at most halfway to the snapped position, and less towards the rim.
                    su = u + (tx - u) * 0.5 * w;
                    sv = v + (ty - v) * 0.5 * w;
                    break;
                }
                case LiquifyMode::edge: {
                    // The bracket is the signed distance from the line through the centre along
                    // the drag. Sampling farther from that line squeezes the picture onto it: on a
                    // rightward drag at full weight without distortion, a pixel 10 below reads
                    // from 13.5 below.
                    const double k = (dx * nx + dy * ny) * w * (0.35 + 0.25 * distortion);
                    su = u + nx * k + ex * j * w * 0.1;
                    sv = v + ny * k + ey * j * w * 0.1;
                    break;
                }
                // Already handled before the switch; listed so that every mode has a case.
                case LiquifyMode::reconstruct:
                    break;
            }
            sampler.sample(su, sv, result.data() + at);
        }
    }
}

}  // namespace quillmoth::tools
