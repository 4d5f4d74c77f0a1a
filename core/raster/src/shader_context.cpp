/*
 * Prepares a paint's shader for one drawing call, then produces rows of premultiplied RGBA bytes
 * from it. Construction settles on a solid colour, a gradient, an image sampler or nothing, and
 * shade_row picks its path from that state. Empty images, transforms without an inverse and
 * degenerate gradients end as nothing, which shades to transparent black. Gradients and images
 * both use the inverse transform, going from target pixels back to the source.
 */
#include "shader_context.hpp"

#include <algorithm>
#include <cmath>

#include "area_reduce.hpp"

namespace quillmoth::raster::detail {
namespace {

// Premultiplied channels on the 0..255 scale, kept unrounded so that interpolation loses no
// precision.
struct FloatColor {
    double r, g, b, a;
};

FloatColor premultiplied_float(Rgba8 c) {
    const double a = c.a / 255.0;
    return {c.r * a, c.g * a, c.b * a, static_cast<double>(c.a)};
}

// Rounds halves up, so 127.5 becomes 128. Clamping comes before the cast because converting an
// out-of-range double to an integer is undefined.
std::uint8_t round8(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

// Capping colours at the rounded alpha keeps the premultiplied rule even if floating-point error
// lifts a channel slightly above it.
Rgba8 to_rgba(FloatColor c) {
    const std::uint8_t a = round8(c.a);
    return {std::min(round8(c.r), a), std::min(round8(c.g), a), std::min(round8(c.b), a), a};
}

}  // namespace

ShaderContext::ShaderContext(const Shader& shader, const Transform& local_to_target) {
    if (const auto* color = std::get_if<Rgba8>(&shader)) {
        solid_ = premultiply(*color);
    } else if (const auto* g = std::get_if<RadialGradient>(&shader)) {
        prepare_gradient(*g, local_to_target);
    } else {
        const auto& p = std::get<ImagePattern>(shader);
        // The pattern's own transform applies first, then the one from local space to the target.
        prepare_image(p.image, p.transform.then(local_to_target), p.sampling,
                      p.repeat ? Wrap::repeat : Wrap::none);
    }
}

ShaderContext::ShaderContext(ConstSurfaceView image, const Transform& image_to_target,
                             Sampling sampling, Wrap wrap) {
    prepare_image(image, image_to_target, sampling, wrap);
}

void ShaderContext::prepare_gradient(const RadialGradient& g, const Transform& local_to_target) {
    auto stops = g.stops;
    const auto inverse = local_to_target.inverted();
    // Equal radii would make the span below a division by zero. r0 greater than r1 is allowed: the
    // span turns negative and the stops run inwards.
    if (stops.empty() || !inverse || (g.r0 == g.r1) || g.r0 < 0 || g.r1 < 0) {
        nothing_ = true;
        return;
    }
    for (auto& s : stops) s.offset = std::clamp(s.offset, 0.0, 1.0);
    // The sort must be stable: color_at relies on stops with equal offsets keeping their given
    // order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ColorStop& a, const ColorStop& b) { return a.offset < b.offset; });
    // Premultiplying before interpolation stops the hidden colour of a transparent stop from
    // bleeding into its neighbours.
    for (const ColorStop& stop : stops) {
        const FloatColor c = premultiplied_float(stop.color);
        stops_.push_back({stop.offset, c.r, c.g, c.b, c.a});
    }
    gradient_ = true;
    to_local_ = *inverse;
    center_ = g.center;
    r0_ = g.r0;
    inverse_span_ = 1.0 / (g.r1 - g.r0);
}

void ShaderContext::prepare_image(ConstSurfaceView image, const Transform& image_to_target,
                                  Sampling sampling, Wrap wrap) {
    if (image.empty() || !image_to_target.inverted()) {
        nothing_ = true;
        return;
    }
    ConstSurfaceView source = image;
    Transform sample_to_target = image_to_target;
    if (sampling == Sampling::smooth) {
        // sx and sy are the lengths of the image's unit axes after the transform, so rotation does
        // not affect them.
        const double sx = std::sqrt((image_to_target.a) * (image_to_target.a) +
                                    (image_to_target.b) * (image_to_target.b));
        const double sy = std::sqrt((image_to_target.c) * (image_to_target.c) +
                                    (image_to_target.d) * (image_to_target.d));
        double fx = sx < 0.5 ? sx : 1.0;
        double fy = sy < 0.5 ? sy : 1.0;
        if (fx < 1.0 || fy < 1.0) {
            // For example, a 48-pixel width at 0.3 gives 14.4, rounded to 14, and fx becomes 14 /
            // 48. The minimum of 1 keeps a tiny tile from vanishing.
            if (wrap == Wrap::repeat) {
                // Whole-pixel tiles keep the pattern seamless.
                fx = std::max(1.0, std::round(image.width() * fx)) / image.width();
                fy = std::max(1.0, std::round(image.height() * fy)) / image.height();
            }
            // Stored in a member so that the view handed to the sampler stays valid after this
            // function returns.
            reduced_ = area_reduce(image, fx, fy);
            source = reduced_.view();
            // Enlarging by 1 / fx and 1 / fy first cancels the reduction, so the image keeps its
            // size and place on the target.
            sample_to_target = Transform::scaling(1 / fx, 1 / fy).then(image_to_target);
        }
    }
    const auto inverse = sample_to_target.inverted();
    if (!inverse) {
        nothing_ = true;
        return;
    }
    sampler_.emplace(source, *inverse, sampling, wrap);
}

// Stops at equal offsets make a hard edge: the later one applies from its offset on.
Rgba8 ShaderContext::color_at(double t) const {
    // Counts the stops at or before t. With offsets 0, 0.5, 0.5, 1 and t = 0.5 it reaches 3, so
    // the second 0.5 stop applies. prepare_gradient guarantees at least one stop.
    std::size_t after = 0;
    while (after < stops_.size() && stops_[after].offset <= t) ++after;
    const Stop& s = stops_[after == 0 ? 0 : after - 1];
    if (after == 0 || after == stops_.size()) return to_rgba({s.r, s.g, s.b, s.a});
    const Stop& e = stops_[after];
    // The divisor is positive, since s.offset <= t < e.offset here.
    const double f = (t - s.offset) / (e.offset - s.offset);
    return to_rgba({s.r + (e.r - s.r) * f, s.g + (e.g - s.g) * f, s.b + (e.b - s.b) * f,
                    s.a + (e.a - s.a) * f});
}

void ShaderContext::shade_row(int x, int y, int count, const std::uint8_t* coverage,
                              std::uint8_t* out) const {
    if (solid_) {
        for (int i = 0; i < count; ++i, out += 4) {
            out[0] = solid_->r;
            out[1] = solid_->g;
            out[2] = solid_->b;
            out[3] = solid_->a;
        }
        return;
    }
    if (sampler_) {
        sampler_->sample_row(x, y, count, coverage, out);
        return;
    }
    if (!gradient_) {
        std::fill(out, out + 4 * static_cast<std::ptrdiff_t>(count), std::uint8_t{0});
        return;
    }
    const double py = y + 0.5;
    for (int i = 0; i < count; ++i, out += 4) {
        // The loop header still advances out, so a skipped pixel keeps its old four bytes and
        // later ones stay aligned. Null coverage shades the whole row.
        if (coverage != nullptr && coverage[i] == 0) continue;
        // Adding 0.5 samples at the pixel's centre.
        const Point local = to_local_.apply({x + i + 0.5, py});
        const double d = std::sqrt((local.x - center_.x) * (local.x - center_.x) +
                                   (local.y - center_.y) * (local.y - center_.y));
        // With radii 4 and 44, a distance of 24 gives t = 0.5; distances outside the radii take
        // the end colours.
        const double t = std::clamp((d - r0_) * inverse_span_, 0.0, 1.0);
        const Rgba8 c = color_at(t);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
}

}  // namespace quillmoth::raster::detail
