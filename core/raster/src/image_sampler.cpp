/*
 * Computes image colours for a run of target pixels. Each covered pixel's centre is mapped back
 * into the image, then either the texel under it is copied or the four around it are blended in
 * fixed point. Whole coordinates go through the wrap step before a texel is read, which turns them
 * into indices inside the image or the -1 that stands for transparent.
 */
#include "image_sampler.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::raster::detail {
namespace {

int positive_mod(int v, int n) {
    // The remainder takes the sign of v, so -1 with n = 4 gives -1 and becomes 3.
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// A coordinate as a whole pixel and a weight of the next one in 1/256 steps.
struct Split {
    int whole;
    std::uint32_t frac;
};

Split split(double v) {
    constexpr double kLimit = 1 << 29;
    v = std::clamp(v, -kLimit, kLimit);
    const double f = std::floor(v);
    auto whole = static_cast<int>(f);
    auto frac = static_cast<std::uint32_t>(std::lround((v - f) * 256.0));
    // Rounding can reach a full step: 2.999 gives 256, which becomes whole 3, frac 0.
    if (frac == 256) {
        ++whole;
        frac = 0;
    }
    return {whole, frac};
}

}  // namespace

ImageSampler::ImageSampler(ConstSurfaceView image, const Transform& target_to_image,
                           Sampling sampling, Wrap wrap)
    : image_(image), inverse_(target_to_image), sampling_(sampling), wrap_(wrap) {}

// Coordinates outside the image map to -1 for Wrap::none (read as transparent).
int ImageSampler::wrap_x(int x) const {
    switch (wrap_) {
        case Wrap::repeat:
            return positive_mod(x, image_.width());
        case Wrap::none:
            return x < 0 || x >= image_.width() ? -1 : x;
        default:
            return std::clamp(x, 0, image_.width() - 1);
    }
}

int ImageSampler::wrap_y(int y) const {
    switch (wrap_) {
        case Wrap::repeat:
            return positive_mod(y, image_.height());
        case Wrap::none:
            return y < 0 || y >= image_.height() ? -1 : y;
        default:
            return std::clamp(y, 0, image_.height() - 1);
    }
}

const std::uint8_t* ImageSampler::texel(int x, int y) const {
    static constexpr std::uint8_t kTransparent[4] = {0, 0, 0, 0};
    // One index at -1 is enough, so with Wrap::none a blend at the border fades into transparency.
    if (x < 0 || y < 0) return kTransparent;
    return image_.row(y) + 4 * static_cast<std::ptrdiff_t>(x);
}

void ImageSampler::sample_row(int x, int y, int count, const std::uint8_t* coverage,
                              std::uint8_t* out) const {
    const double py = y + 0.5;
    // The y terms are constant along the row, so only the x terms are computed per pixel.
    const double u_base = inverse_.c * py + inverse_.e;
    const double v_base = inverse_.d * py + inverse_.f;
    for (int i = 0; i < count; ++i, out += 4) {
        if (coverage != nullptr && coverage[i] == 0) continue;
        const double px = x + i + 0.5;
        const double u = inverse_.a * px + u_base;
        const double v = inverse_.b * px + v_base;
        if (sampling_ == Sampling::nearest) {
            // Clamping first keeps the cast within int; floor sends -0.3 to -1, not 0.
            const int sx = wrap_x(static_cast<int>(std::floor(std::clamp(u, -1e9, 1e9))));
            const int sy = wrap_y(static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9))));
            const std::uint8_t* p = texel(sx, sy);
            std::copy(p, p + 4, out);
            continue;
        }
        // Texel centres lie at half coordinates, so u = 2.5 becomes 2.0 and takes its full weight
        // from column 2.
        const Split su = split(u - 0.5);
        const Split sv = split(v - 0.5);
        const int x0 = wrap_x(su.whole);
        const int x1 = wrap_x(su.whole + 1);
        const int y0 = wrap_y(sv.whole);
        const int y1 = wrap_y(sv.whole + 1);
        const std::uint8_t* p00 = texel(x0, y0);
        const std::uint8_t* p10 = texel(x1, y0);
        const std::uint8_t* p01 = texel(x0, y1);
        const std::uint8_t* p11 = texel(x1, y1);
        const std::uint32_t wx = su.frac;
        const std::uint32_t wy = sv.frac;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t top = p00[c] * (256 - wx) + p10[c] * wx;
            const std::uint32_t bottom = p01[c] * (256 - wx) + p11[c] * wx;
            // The four weights sum to 65536, so adding 32768 before the shift rounds to nearest,
            // and 255 in all four texels stays 255.
            out[c] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
    }
}

}  // namespace quillmoth::raster::detail
