/*
 * Works out the numbers and shapes that stamps are built from: opacity, squash, ring colour, blur,
 * drawing areas, placement and tip outline. The functions keep no state; apart from tipPath, which
 * fills the caller's path, they return their result by value.
 */
#include "dab_values.hpp"

#include <algorithm>
#include <cmath>

#include "brush_layout.hpp"
#include "quillmoth/brush/brush_tuning.hpp"
#include "quillmoth/raster/local_target_bounds.hpp"

namespace quillmoth::brush {

using raster::Point;
using raster::Rgb8;
using raster::Transform;
using namespace tuning;

// Opacity is a product of independent factors, so a setting at zero drops out. The clamp comes
// last because the accumulation and mode gains may lift the product above 1.
double dabAlpha(const ResolvedBrushSettings& s, double q, double opacityScale) {
    const BrushDefinition& d = s.definition();
    const RenderMode mode = s.derived().renderMode;
    double flow = d.flow / 100;
    // Full pressure loses nothing; at q 0.5 a pressureFlow of 50 loses a quarter of
    // kPressureFlowLoss.
    if (d.pressureFlow > 0) flow *= 1 - (1 - q) * d.pressureFlow / 100 * kPressureFlowLoss;
    double a = s.tool().opacity / 100 * flow * opacityScale;
    if (d.pressureOpacitySensitivity) a *= kOpacityPressureFloor + kOpacityPressureSpan * q;
    if (mode == RenderMode::uniform_glaze || mode == RenderMode::intense_glaze) {
        a *= 1 - kGlazePressureLoss * (1 - q);
    } else if (mode == RenderMode::uniform_blending) {
        a *= 1 - kBlendingPressureLoss * (1 - q);
    }
    if (d.wetMix > 0) {
        a *= 1 - d.wetMix / 100 * (kWetMixThinning + kDilutionThinning * d.dilution / 100) *
                     (mode == RenderMode::heavy_glaze ? kHeavyGlazeWetMix : 1);
    }
    if (d.wetEdges > 0) a *= 1 - kWetEdgesOpacityLoss * d.wetEdges / 100;
    // The table is indexed by the enum's value, so its entries must stay in the order of
    // RenderMode.
    a *= kRenderModeGain[static_cast<int>(mode)];
    if (d.paintAccumulation > 0) a *= 1 + kAccumulationGain * d.paintAccumulation / 100;
    return std::clamp(a, 0.0, 1.0);
}

double squashAt(const ResolvedBrushSettings& s, double opacityPressure) {
    const double k0 = s.definition().pressureRoundness;
    if (k0 == 0 || !s.derived().pressureInput) return 1;
    const double k = std::fabs(k0) / 100;
    const double q = kOpacityPressureFloor + kOpacityPressureSpan * opacityPressure;
    // A positive setting narrows the dab as pressure falls, a negative one as it rises.
    return 1 - k * (k0 > 0 ? 1 - q : q) * kRoundnessSquash;
}

Rgb8 darken(Rgb8 c, double v) {
    const auto f = [v](std::uint8_t ch) {
        // Adding 0.5 before the floor rounds to nearest, and the clamp keeps the conversion to a
        // byte in range.
        return static_cast<std::uint8_t>(
            std::clamp(std::floor(ch * (1 - kRingDarkening * v) + 0.5), 0.0, 255.0));
    };
    return {f(c.r), f(c.g), f(c.b)};
}

Point unitVector(double x, double y) {
    const double l = std::sqrt(x * x + y * y);
    // Catches zero length before the division, and NaN as well.
    if (!(l > 0)) return {1, 0};
    return {x / l, y / l};
}

raster::Filter blurFilter(double blur) {
    raster::Filter f;
    if (blur > kMinBlur) f.blur(blur);
    return f;
}

raster::Rect drawnArea(const raster::Canvas& c, const ResolvedBrushSettings& s) {
    return raster::local_target_bounds(c, 2 * layout::brushReach(s) + kDrawnAreaMargin);
}

raster::Rect walkedArea(const raster::Canvas& c, const ResolvedBrushSettings& s) {
    return raster::local_target_bounds(
        c, 2 * layout::brushReach(s) + kDrawnAreaMargin + layout::kWalkedMargin);
}

Transform dabTransform(const Dab& dab) {
    // Points are scaled first, then rotated, then moved, so squash and flips act along the tip's
    // own axes.
    return Transform::translation(dab.x, dab.y)
        .pre_rotate(dab.rotation)
        .pre_scale(dab.squash * (dab.flipX ? -1 : 1), dab.flipY ? -1 : 1);
}

void tipPath(raster::Path& path, TipShape tip, double d, double scale) {
    // The caller reuses the path, so the previous outline must go first.
    path.clear();
    if (tip == TipShape::square) {
        const double h = d * scale / 2;
        path.rect({-h, -h, h, h});
    } else if (tip == TipShape::flat) {
        const double w = kFlatTipHalfLength * d * scale;
        const double h = kFlatTipHalfHeight * d * scale;
        path.rect({-w, -h, w, h});
    } else {
        path.circle({0, 0}, d * scale / 2);
    }
}

}  // namespace quillmoth::brush
