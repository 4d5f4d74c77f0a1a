/*
 * Works out where dabs fall along a path and how large, opaque and blurred they are. placeDabs
 * walks the segments: at each position dabScaleAt gives a size factor, pathDiameter turns it into
 * a width and spacingAt turns that into the distance to the next dab. The distance left after the
 * last dab is returned, so the caller can pass it to the next run and lay a stroke in pieces.
 * Taper and falloff read strokeProgress, so measure has to run before a walk that uses them.
 */
#include "brush_layout.hpp"

#include <algorithm>
#include <cmath>

#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/taper_curve.hpp"

namespace quillmoth::brush {
namespace layout {

double pressureTerm(const BrushDefinition& d, double pressure) {
    return d.pressureSensitivity ? pressure : 1.0;
}

// Pressure zero still leaves 5 percent of the size. Size 20 at pressure 0.5 and scale 1 gives 20 *
// (0.05 + 0.475) = 10.5, and no dab gets below one pixel.
double dabDiameter(const ResolvedBrushSettings& s, double pressure, double sizeScale) {
    const double p = pressureTerm(s.definition(), pressure);
    return std::max(1.0, s.derived().size * (0.05 + 0.95 * p) * sizeScale);
}

// Same formula as dabDiameter, but the floor falls with the scale, so that spacing can tighten
// below one pixel's worth in thin tapers. A scale of 0.01 has a floor of 0.5.
double pathDiameter(const ResolvedBrushSettings& s, double pressure, double sizeScale) {
    const double k = sizeScale;
    const double floor = k <= 0.003  ? 0.35
                         : k <= 0.02 ? 0.5
                         : k <= 0.08 ? 0.75
                         : k <= 0.2  ? 0.9
                                     : 1;
    const double p = pressureTerm(s.definition(), pressure);
    return std::max(floor, s.derived().size * (0.05 + 0.95 * p) * sizeScale);
}

double spacingFraction(const ResolvedBrushSettings& s, bool grainImage) {
    return std::max(s.derived().spacingFloor(grainImage), s.definition().spacing / 100);
}

double spacingAt(const ResolvedBrushSettings& s, const DabPoint& p, double pathDiameterHere,
                 bool grainImage, bool /*withTaper*/) {
    // The positive minimum matters to placeDabs, whose steps would otherwise shrink to nothing at
    // a tiny diameter.
    double sp = std::max(0.35, pathDiameterHere * spacingFraction(s, grainImage));
    const double speed = s.definition().speedSpacing;
    if (speed > 0 && p.velocity) {
        // Faster movement spreads the dabs. With speedSpacing 50 and velocity 800 the smoothstep
        // of 0.5 is 0.5, so spacing grows by a factor of 1.25; beyond velocity 1600 it grows no
        // further.
        sp *= 1 + speed / 100 * math::smoothstep(std::clamp(*p.velocity / 1600, 0.0, 1.0));
    }
    return sp;
}

double baseSpacing(const ResolvedBrushSettings& s, bool grainImage) {
    return std::max(1.0, s.derived().size * spacingFraction(s, grainImage));
}

double dabBlur(const ResolvedBrushSettings& s, double diameter) {
    const BrushDefinition& d = s.definition();
    // Softness as a share of the radius: hardness 80 without wet edges gives 0.2, so a dab 10 wide
    // gets a blur of 1 from this part. The cap keeps soft, wet brushes at one radius.
    const double edge = std::min(1.0, 1 - s.tool().hardness / 100 + 0.85 * d.wetEdges / 100);
    const double heavy = s.derived().renderMode == RenderMode::heavy_glaze ? 0.5 : 1.0;
    return diameter / 2 * edge + d.wetSmoothness / 100 * diameter / 4 * heavy;
}

DabPoint dabPointOf(const StrokePoint& p) {
    return {p.x,
            p.y,
            p.pressure,
            p.opacityPressure.value_or(p.pressure),
            p.arcLength,
            p.strokeProgress,
            p.tiltMagnitude.value_or(0),
            p.velocity};
}

DabPoint interpolate(const StrokePoint& a, const StrokePoint& b, double t) {
    const DabPoint pa = dabPointOf(a);
    const DabPoint pb = dabPointOf(b);
    const auto lerp = [t](double u, double v) { return u + (v - u) * t; };
    DabPoint out{lerp(pa.x, pb.x),
                 lerp(pa.y, pb.y),
                 lerp(pa.pressure, pb.pressure),
                 lerp(pa.opacityPressure, pb.opacityPressure),
                 lerp(pa.arcLength, pb.arcLength),
                 lerp(pa.progress, pb.progress),
                 lerp(pa.tilt, pb.tilt),
                 std::nullopt};
    // Velocity is blended only when both ends have one. Otherwise it stays empty, and the speed
    // effects are skipped instead of being computed from a made-up zero.
    if (pa.velocity && pb.velocity) out.velocity = lerp(*pa.velocity, *pb.velocity);
    return out;
}

double placeDabs(std::span<const StrokePoint> points, std::size_t first,
                 const ResolvedBrushSettings& s, bool grainImage, bool withTaper, double n,
                 std::vector<DabPoint>& out, const std::optional<raster::Rect>& area) {
    for (std::size_t i = first; i + 1 < points.size(); ++i) {
        const StrokePoint& a = points[i];
        const StrokePoint& b = points[i + 1];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        double length = std::sqrt(dx * dx + dy * dy);
        if (!std::isfinite(length)) length = std::hypot(dx, dy);  // the squares overflowed
        // The negated test also rejects NaN. Skipping repeated points avoids dividing by a zero
        // length below, and the carried distance passes through unchanged.
        if (!(length > 0) || !std::isfinite(length)) continue;
        const std::optional<SegmentSpan> span =
            area ? clipSegment({a.x, a.y}, {b.x, b.y}, *area) : SegmentSpan{};
        if (!span) continue;
        // Distance outside the area is not added to the carry.
        double walked = span->t0 * length;
        const double end = span->t1 * length;
        for (std::size_t placed = 0;; ++placed) {
            const DabPoint here = interpolate(a, b, walked / length);
            const DabScale scale = dabScaleAt(s, here, withTaper);
            // Spacing is taken at the current position, before the step, so it follows pressure
            // and taper along the segment.
            const double sp = spacingAt(s, here, pathDiameter(s, here.pressure, scale.size),
                                        grainImage, withTaper);
            const double remaining = end - walked;
            // With spacing 4, a carry of 3 and a segment of 10, dabs land at 1, 5 and 9, and the
            // last unit becomes the carry for the next segment.
            if (n + remaining < sp) {
                n += remaining;
                break;
            }
            const double step = sp - n;  // below zero where the spacing shrank since the carry
            const double next = walked + step;
            // Far out a step can vanish in the rounding of `walked`: no later dab would differ.
            if (placed == kMaxDabsPerSegment || (step > 0 && next == walked)) {
                n = 0;
                break;
            }
            walked = next;
            out.push_back(interpolate(a, b, std::min(1.0, walked / length)));
            n = 0;
        }
    }
    return n;
}

std::optional<SegmentSpan> clipSegment(raster::Point a, raster::Point b, const raster::Rect& area) {
    if (area.empty()) return std::nullopt;
    SegmentSpan span;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Liang-Barsky: each edge as p·t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - area.x0, area.x1 - a.x, a.y - area.y0, area.y1 - a.y};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge, so no crossing can be computed: it is either
        // outside for its whole length or not limited by this edge.
        if (p[k] == 0) {
            if (q[k] < 0) return std::nullopt;
            continue;
        }
        const double r = q[k] / p[k];
        // A negative p means the segment enters through this edge and moves t0 up; a positive one
        // means it leaves and moves t1 down. From (0,0) to (10,0) with x limited to 2..6 the
        // result is 0.2 to 0.6.
        if (p[k] < 0) {
            if (r > span.t1) return std::nullopt;
            span.t0 = std::max(span.t0, r);
        } else {
            if (r < span.t0) return std::nullopt;
            span.t1 = std::min(span.t1, r);
        }
    }
    return span;
}

void measure(std::vector<StrokePoint>& points) {
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            const double dx = points[i].x - points[i - 1].x;
            const double dy = points[i].y - points[i - 1].y;
            total += std::sqrt(dx * dx + dy * dy);
        }
        points[i].arcLength = total;
    }
    // The minimum gives a stroke whose points all coincide a progress of 0 instead of dividing
    // zero by zero.
    const double denominator = std::max(total, 0.0001);
    for (StrokePoint& p : points) p.strokeProgress = p.arcLength / denominator;
}

}  // namespace layout

// Blends two curves by the tip percentage. Tip 0 uses q * (2 - q), which narrows to nothing; tip
// 100 stays at 1 throughout. At tip 50 the very end keeps 0.54 * 0.5 = 0.27. Every tip reaches 1
// at q = 1, so the taper joins the body without a jump.
double taperTipCurve(double q, double tip) {
    const double t = std::clamp(tip / 100, 0.0, 1.0);
    const double b = 0.08 + 0.92 * t;
    return q * (2 - q) * (1 - t) + (b + (1 - b) * math::smoothstep(q)) * t;
}

DabScale taperAt(const ResolvedBrushSettings& settings, double p) {
    const TaperSet& t = settings.derived().taper;
    if (t.size == 0 && t.opacity == 0) return {};
    DabScale out;
    const auto zone = [&](double q) {
        return DabScale{1 - (1 - taperTipCurve(q, t.tip)) * t.size, 1 - (1 - q) * t.opacity};
    };
    if (t.start > 0 && p < t.start) out = zone(p / t.start);
    // On a short stroke both zones can cover the same place; taking the smaller factors keeps the
    // second zone from undoing the first.
    if (t.end > 0 && p > 1 - t.end) {
        const DabScale e = zone((1 - p) / t.end);
        out = {std::min(out.size, e.size), std::min(out.opacity, e.opacity)};
    }
    return {std::max(0.001, out.size), std::max(0.0, out.opacity)};
}

DabScale dabScaleAt(const ResolvedBrushSettings& settings, const DabPoint& p, bool withTaper) {
    const BrushDefinition& d = settings.definition();
    double s = 1;
    double o = 1;
    if (p.velocity) {
        const double w = math::smoothstep(std::clamp(*p.velocity / 1600, 0.0, 1.0));
        // A positive setting acts with speed and a negative one with slowness: -50 gives 0.5 at
        // rest and 0 from velocity 1600 up.
        const auto f = [w](double k) { return std::fabs(k) / 100 * (k > 0 ? w : 1 - w); };
        if (d.speedSize != 0) s *= 1 - 0.6 * f(d.speedSize);
        if (d.speedOpacity != 0) o *= 1 - f(d.speedOpacity);
    }
    if (p.tilt > 0) {
        s *= 1 + d.tiltSize / 100 * p.tilt;
        o *= 1 - d.tiltOpacity / 100 * p.tilt * 0.65;
    }
    // A setting of 40 gives e = 0.2 and a factor from 0.8 to 1.2. The hash depends on position, so
    // redrawing the same dab repeats its size.
    if (d.randomSize > 0) {
        const double e = d.randomSize / 200;
        s *= 1 - e + 2 * e * random::hash(p.x, p.y, random::kRandomSize);
    }
    if (d.randomOpacity > 0) {
        const double e = d.randomOpacity / 200;
        o *= 1 - e + 2 * e * random::hash(p.x, p.y, random::kRandomOpacity);
    }
    const double sLow = std::max(0.01, d.minSize / 100);
    // The upper limit is raised to the lower one when the two cross, because std::clamp requires
    // ordered bounds. Taper is multiplied in later and can therefore go below the brush's minimum.
    s = std::clamp(s, sLow, std::max(sLow, d.maxSize / 100));
    const double oLow = std::max(0.01, d.minOpacity / 100);
    o = std::clamp(o, oLow, std::max(oLow, d.maxOpacity / 100));
    if (!withTaper) return {s, o};
    const DabScale taper = taperAt(settings, p.progress);
    DabScale out{s * taper.size, o * taper.opacity};
    if (d.falloff > 0) {
        // Falloff 100 gives exponent 5, so halfway along the stroke opacity is multiplied by
        // 0.03125.
        out.opacity *= math::pow(1 - std::clamp(p.progress, 0.0, 1.0), 1 + 4 * d.falloff / 100);
    }
    return out;
}

}  // namespace quillmoth::brush
