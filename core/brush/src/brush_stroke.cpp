/*
 * Turns the points of a stroke into the values that drawing needs: arc length, speed, dab
 * positions, stamp counts and bounds. A stroke starts with a seeded state, grows through
 * appendBrushPoint, and is then laid out as dabs or measured for its bounds. brushReach and
 * brushStrokeBounds share one margin, so a new effect that spreads past the dab radius must be
 * added there. Randomness comes from hashes of the seed or the position, so equal input gives
 * equal output. erodePaperGrain stands apart and works directly on finished pixels.
 */
#include "quillmoth/brush/brush_stroke.hpp"

#include <algorithm>
#include <cmath>

#include "brush_layout.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_tuning.hpp"

namespace quillmoth::brush {

// The rectangle is stored as origin and size, while pixel_bounds takes edges, hence the sums.
raster::PixelRect BrushBounds::pixels() const {
    if (empty()) return {};
    return raster::pixel_bounds({left, top, left + width, top + height});
}

// The zoom blends between grain that grows with the brush (0) and grain of a fixed size (100).
// With grainScale 100, zoom 50 and diameter 96 this gives 1 * (0.5 * 96 / 48 + 0.5) = 1.5.
double grainScaleFactor(const BrushDefinition& d, double diameter) {
    const double z = std::clamp(d.grainZoom / 100, 0.0, 1.0);
    return std::max(0.05, d.grainScale / 100) * ((1 - z) * std::max(1.0, diameter) / 48 + z);
}

// Null settings give a state that carries only the seed. The hashes use fixed coordinates, so one
// seed gives the whole stroke one grain offset and one colour seed.
BrushStrokeState createBrushStrokeState(const ResolvedBrushSettings* settings,
                                        std::optional<raster::PixelRect> grainImageSize,
                                        std::uint32_t seed) {
    BrushStrokeState state;
    state.strokeSeed = seed;
    if (settings == nullptr) return state;
    const BrushDefinition& d = settings->definition();
    if (d.grainOffsetJitter) {
        // Without a grain image the offset is spread over a 256 by 256 tile.
        const double w = grainImageSize ? grainImageSize->width : 256;
        const double h = grainImageSize ? grainImageSize->height : 256;
        const double g = grainScaleFactor(d, settings->derived().size);
        state.grainOffset = raster::Point{
            random::seededHash(seed, 0, 0, random::kGrainOffsetU) * std::max(1.0, w * g),
            random::seededHash(seed, 0, 0, random::kGrainOffsetV) * std::max(1.0, h * g)};
    }
    if (settings->derived().strokeColorJitter) {
        state.strokeColorSeed = raster::Point{
            random::seededHash(seed, 0, 0, random::kStrokeHue) * tuning::kStrokeColorSeedSpread,
            random::seededHash(seed, 0, 0, random::kStrokeHue + 1) *
                tuning::kStrokeColorSeedSpread};
    }
    return state;
}

// Appends a point and also rewrites the progress of the one before it, which until then was the
// end of the stroke.
void appendBrushPoint(std::vector<StrokePoint>& points, StrokePoint point,
                      const BrushDefinition& d) {
    const bool usesSpeed = d.speedSize != 0 || d.speedOpacity != 0 || d.speedSpacing > 0;
    if (points.empty()) {
        point.arcLength = 0;
        point.strokeProgress = 0;
        points.push_back(point);
        return;
    }
    // This reference is valid only until push_back, which may reallocate, so the previous point is
    // updated first.
    StrokePoint& r = points.back();
    const double dx = point.x - r.x;
    const double dy = point.y - r.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const double a = r.arcLength + dist;
    // A velocity supplied by the caller is kept. Otherwise the raw speed is in units per second
    // and smoothed over time: 8 units in 16 ms is 500, and a following raw 900 after another 16 ms
    // moves it to about 550.
    if (!point.velocity && usesSpeed) {
        const bool timed = point.time && r.time;
        // Equal or backward timestamps count as 1 ms, which keeps the division finite; a missing
        // time on either point counts as 16 ms.
        const double dt = timed ? std::max(*point.time - *r.time, 1.0) : 16.0;
        const double raw = dist / dt * 1000;
        point.velocity =
            r.velocity ? *r.velocity + (raw - *r.velocity) * (1 - math::exp(-dt / 120)) : raw;
    }
    // The floor avoids 0 / 0 when the points so far coincide. For points at 0, 10 and 20, the
    // third append sets the second's progress to 0.5 and its own to 1; older points are left as
    // they were.
    const double denominator = std::max(a, 0.0001);
    r.strokeProgress = r.arcLength / denominator;
    point.arcLength = a;
    point.strokeProgress = a / denominator;
    points.push_back(point);
}

namespace {

// What reaches beyond a dab's own radius, widened by `extraMargin`.
double strokeMargin(const ResolvedBrushSettings& s, double extraMargin) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    const double size = s.derived().size;
    // A hardness beyond 100 (a record's own toolbar value) makes the blur negative: no blur.
    const double blur = std::max(0.0, layout::dabBlur(s, std::max(1.0, size)));
    double margin = 3 * blur + 2 + 0.25 * size + extraMargin;
    if (d.jitter > 0) margin += size * d.jitter / 100;
    if (v.tip == TipShape::flat || v.tip == TipShape::square) margin += 0.75 * size;
    // The outermost row lies (rows - 1) / 2 row spacings from the path: 3 rows at size 40 and
    // rowSpacing 50 add 20, plus half a base spacing.
    if (v.rows > 1) {
        margin +=
            (v.rows - 1) / 2.0 * size * d.rowSpacing / 100 + layout::baseSpacing(s, false) / 2;
    }
    // The 0.35 floor holds below size 8.4, so splatter adds at least 49.
    if (v.splatter) margin += 140 * std::max(0.35, size / 24);
    return margin;
}

}  // namespace

double layout::brushReach(const ResolvedBrushSettings& s) {
    return std::max(1.0, s.derived().size) / 2 + strokeMargin(s, 0);
}

// Each point contributes a square of its own radius plus the common margin. Taper is left out of
// the scale here, so the bounds do not depend on it.
BrushBounds brushStrokeBounds(std::span<const StrokePoint> points, const ResolvedBrushSettings& s,
                              double extraMargin) {
    if (points.empty()) return {};
    const double margin = strokeMargin(s, extraMargin);
    double x0 = INFINITY;
    double y0 = INFINITY;
    double x1 = -INFINITY;
    double y1 = -INFINITY;
    for (const StrokePoint& p : points) {
        const DabPoint dp = layout::dabPointOf(p);
        const DabScale scale = dabScaleAt(s, dp, false);
        const double r = layout::pathDiameter(s, p.pressure, scale.size) / 2 + margin;
        x0 = std::min(x0, p.x - r);
        y0 = std::min(y0, p.y - r);
        x1 = std::max(x1, p.x + r);
        y1 = std::max(y1, p.y + r);
    }
    // std::min and std::max keep the running value when compared with NaN, so this catches
    // infinite coordinates and the case where no point gave a usable one.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool brushNeedsFullRedraw(std::span<const StrokePoint> points,
                          const ResolvedBrushSettings& settings) {
    return points.size() >= 2 && settings.definition().taperLivePreview &&
           settings.derived().hasTaper;
}

std::vector<DabPoint> dabPlacements(std::span<const StrokePoint> input,
                                    const ResolvedBrushSettings& s, bool grainImage) {
    return layout::strokeDabs(input, s, grainImage, std::nullopt);
}

// Measures a copy because the input is read-only, places dabs along the path, then closes the
// stroke at its last point. A single point becomes one dab without any spacing work.
std::vector<DabPoint> layout::strokeDabs(std::span<const StrokePoint> input,
                                         const ResolvedBrushSettings& s, bool grainImage,
                                         const std::optional<raster::Rect>& area) {
    std::vector<StrokePoint> points(input.begin(), input.end());
    layout::measure(points);
    std::vector<DabPoint> dabs;
    if (points.size() == 1) {
        dabs.push_back(layout::dabPointOf(points[0]));
        return dabs;
    }
    layout::placeDabs(points, 0, s, grainImage, true, 0, dabs, area);
    const DabPoint last = layout::dabPointOf(points.back());
    if (dabs.empty()) {
        dabs.push_back(last);
    } else {
        const DabScale scale = dabScaleAt(s, last, true);
        const double sp = layout::spacingAt(
            s, last, layout::pathDiameter(s, last.pressure, scale.size), grainImage, true);
        const double dx = last.x - dabs.back().x;
        const double dy = last.y - dabs.back().y;
        // The end dab is added only if the gap exceeds a quarter of the spacing: at spacing 8, a
        // gap of 3 gets one and a gap of 1.5 does not.
        if (std::sqrt(dx * dx + dy * dy) > sp / 4) dabs.push_back(last);
    }
    return dabs;
}

int stampCountAt(const ResolvedBrushSettings& s, double x, double y) {
    const int c = s.derived().count;
    const double jitter = s.definition().stampCountJitter;
    if (c <= 1 || jitter <= 0) return c;
    // For c = 5 and a hash of 0.5, k is 1 + floor(2) = 3. A jitter of 50 then goes halfway from 5
    // to 3 and returns 4.
    const int k =
        1 + static_cast<int>(std::floor(random::hash(x, y, random::kCountJitter) * (c - 1)));
    if (jitter >= 100) return k;
    return static_cast<int>(
        std::clamp(std::floor(c + (k - c) * jitter / 100 + 0.5), 1.0, static_cast<double>(c)));
}

// Clears some pixels and thins the rest, light colours more than dark ones. Each call works on the
// current alpha, so applying it twice to an area erodes it further.
void erodePaperGrain(raster::SurfaceView target, PaperGrainRect rect, double amount) {
    if (!(amount > 0) || target.empty()) return;
    const raster::PixelRect area =
        raster::intersect(target.bounds(), {rect.left, rect.top, rect.width, rect.height});
    for (int y = area.y; y < area.bottom(); ++y) {
        std::uint8_t* row = target.row(y);
        for (int x = area.x; x < area.right(); ++x) {
            std::uint8_t* p = row + 4 * static_cast<std::ptrdiff_t>(x);
            if (p[3] == 0) continue;
            const raster::Rgba8 c = raster::unpremultiply({p[0], p[1], p[2], p[3]});
            // The noise depends on target coordinates, not on the rectangle, so the pattern stays
            // in place whatever area is passed. The second term is constant over 2 by 2 blocks,
            // adding a coarser grain.
            const double n =
                0.6 * math::frac(math::sin(x * 127.1 + y * 311.7) * 43758.5453) +
                0.4 * math::frac(math::sin((x >> 1) * 63.7 + (y >> 1) * 157.3) * 21341.8);
            // Here l is darkness, 0 for white and 1 for black. At amount 1 white is cleared where
            // n is below 0.84 and otherwise drops from alpha 255 to 224, while black is cleared
            // only below 0.06.
            const double l = (255 - (0.299 * c.r + 0.587 * c.g + 0.114 * c.b)) / 255;
            raster::Rgba8 out = c;
            if (n < (0.06 + 0.78 * (1 - l)) * amount) {
                out = {};
            } else {
                out.a = static_cast<std::uint8_t>(
                    std::floor(c.a * (1 - (1 - (0.88 + 0.12 * l)) * amount)));
            }
            const raster::Rgba8 pm = raster::premultiply(out);
            p[0] = pm.r;
            p[1] = pm.g;
            p[2] = pm.b;
            p[3] = pm.a;
        }
    }
}

}  // namespace quillmoth::brush
