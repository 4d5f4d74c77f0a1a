/*
 * Turns a run of stroke points into one mask and draws it with a single colour and alpha, so
 * overlapping pieces do not build up opacity. Both entry points make the mask first, stop if it is
 * empty, then average pressure over the run to choose colour and alpha. Continuous grain passes
 * the mask on as the stamp of one made-up dab, while size taper tints it and draws it directly.
 * The mask lives in the shared scratch and lasts only until the next mask is made.
 */
#include "run_stamps.hpp"

#include "continuous_pieces.hpp"
#include "grain_stamp.hpp"
#include "quillmoth/brush/brush_random.hpp"

namespace quillmoth::brush {

using raster::BlendMode;
using raster::Canvas;
using raster::Point;
using raster::Rgb8;
using raster::Surface;
using raster::Transform;
using namespace tuning;

namespace {

// The white mask of a run of points in `scratch.mask`; returns its origin on the canvas.
Point pieceMask(RenderScratch& scratch, const Canvas& target, const ResolvedBrushSettings& s,
                std::span<const StrokePoint> points, std::size_t first, bool withTaper) {
    const std::span<const StrokePoint> run = points.subspan(first);
    const double blur = layout::dabBlur(s, std::max(1.0, s.derived().size));
    raster::PixelRect box = brushStrokeBounds(run, s, blur + 2).pixels();
    if (static_cast<double>(box.width) * box.height > kMaxScratchPixels) {
        // A mask this large only happens for absurd sizes: keep the part over the target
        // (plus a margin) so memory stays bounded.
        const Transform& t = target.transform();
        const raster::SurfaceView v = target.target();
        // The target's corner is mapped back into stroke coordinates, which is simple only for a
        // pure translation: t.e = -1000 makes the box start at 936. Under any other transform the
        // box becomes empty and nothing is drawn.
        const raster::PixelRect visible =
            t.is_translation() ? raster::PixelRect{static_cast<int>(std::floor(-t.e)) - 64,
                                                   static_cast<int>(std::floor(-t.f)) - 64,
                                                   v.width() + 128, v.height() + 128}
                               : raster::PixelRect{0, 0, 0, 0};
        box = raster::intersect(box, visible);
        // The target itself may be too large, so the limit is tested again after the cut.
        if (static_cast<double>(box.width) * box.height > kMaxScratchPixels) box = {};
    }
    if (box.empty()) {
        // An empty mask is the signal on which both callers stop; the origin returned with it has
        // no meaning.
        scratch.mask = Surface();
        return {};
    }
    ensureSize(scratch.mask, box.width, box.height);
    Canvas& mc = scratch.maskCanvas.on(scratch.mask);
    // Moves the box's corner to the mask's pixel (0, 0), so pieces can be drawn in stroke
    // coordinates.
    mc.concat(Transform::translation(-box.x, -box.y));
    forEachPiece(s, points, first, withTaper, std::nullopt, drawnArea(mc, s),
                 [&](const Piece& piece) {
                     // Blur, colour and alpha of the piece are dropped: the mask records coverage
                     // only, and solid white over solid white stays 255.
                     Piece white = piece;
                     white.blur = 0;
                     strokePiece(scratch.path, mc, white, piece.width, {255, 255, 255},
                                 BlendMode::source_over, 1);
                 });
    return {static_cast<double>(box.x), static_cast<double>(box.y)};
}

// Means over a run of points for the one-stamp modes.
struct RunMeans {
    double pressure = 1;
    double opacityPressure = 1;
    double opacityScale = 1;
    double maxDiameter = 1;
};

RunMeans means(const ResolvedBrushSettings& s, std::span<const StrokePoint> run, bool withTaper) {
    // The sums start at 0 rather than at the struct's defaults; only the diameter, which is a
    // maximum, keeps a floor of 1.
    RunMeans m{0, 0, 0, 1};
    for (const StrokePoint& p : run) {
        const DabPoint dp = layout::dabPointOf(p);
        const DabScale scale = dabScaleAt(s, dp, withTaper);
        m.pressure += dp.pressure;
        m.opacityPressure += dp.opacityPressure;
        m.opacityScale += scale.opacity;
        m.maxDiameter = std::max(m.maxDiameter, layout::pathDiameter(s, dp.pressure, scale.size));
    }
    // An empty run divides by 1 and gives means of 0.
    const double n = static_cast<double>(std::max<std::size_t>(1, run.size()));
    m.pressure /= n;
    m.opacityPressure /= n;
    m.opacityScale /= n;
    return m;
}

}  // namespace

void drawContinuousGrain(RenderScratch& scratch, Canvas& c, Canvas* tint,
                         const ResolvedBrushSettings& s, std::span<const StrokePoint> points,
                         std::size_t first, const Surface& grain,
                         const std::optional<Point>& grainOffset,
                         const std::optional<Point>& strokeColorSeed, bool withTaper) {
    // `first` must not lie beyond the end of `points`, as subspan does not check it.
    const std::span<const StrokePoint> run = points.subspan(first);
    if (run.size() < 2) return;
    const Point origin = pieceMask(scratch, c, s, points, first, withTaper);
    if (scratch.mask.empty()) return;
    const RunMeans m = means(s, run, withTaper);
    Dab dab;
    // An odd count picks the middle point twice, an even one the two around the middle: 5 points
    // give indices 2 and 2, 4 points give 1 and 2.
    const StrokePoint& mid0 = run[(run.size() - 1) / 2];
    const StrokePoint& mid1 = run[run.size() / 2];
    dab.point = layout::interpolate(mid0, mid1, 0.5);
    dab.x = dab.point.x;
    dab.y = dab.point.y;
    dab.diameter = m.maxDiameter;
    // The direction is the straight line from the run's first point to its last, whatever the path
    // does between.
    const Point t = unitVector(run.back().x - run.front().x, run.back().y - run.front().y);
    dab.tx = t.x;
    dab.ty = t.y;
    // Origin and seed come from the start of the whole stroke, not of the run, so they stay the
    // same as `first` moves on.
    dab.origin = {points.front().x, points.front().y};
    dab.seedX = points.front().x;
    dab.seedY = points.front().y;
    dab.strokeColor =
        brushColor(s, {strokeColorSeed, std::nullopt, m.pressure, m.opacityPressure, false});
    const double a = dabAlpha(s, std::clamp(m.opacityPressure, 0.0, 1.0), m.opacityScale);
    // Equals three layers of alpha `a` laid over each other: 0.5 becomes 0.875 and 0.1 becomes
    // 0.271.
    dab.alpha = 1 - (1 - a) * (1 - a) * (1 - a);
    if (!(dab.alpha > 0)) return;
    drawGrainStamp(scratch, c, tint, s, dab, grain, origin, grainOffset, false);
}

void drawSizeTaper(RenderScratch& scratch, Canvas& c, const ResolvedBrushSettings& s,
                   std::span<const StrokePoint> points,
                   const std::optional<Point>& strokeColorSeed) {
    // The taper shapes the mask through the piece widths, so the whole stroke is taken from point
    // 0 with taper on.
    const Point origin = pieceMask(scratch, c, s, points, 0, true);
    if (scratch.mask.empty()) return;
    const RunMeans m = means(s, points, true);
    const StrokePoint& p0 = points[0];
    // Without a given seed, one is made from the first point, with separate hash channels shifting
    // x and y.
    const Rgb8 color = brushColor(
        s, {strokeColorSeed
                ? strokeColorSeed
                : std::optional<Point>(Point{
                      p0.x + random::hash(p0.x, p0.y, random::kStrokeHue) * kStrokeColorSeedSpread,
                      p0.y + random::hash(p0.x, p0.y, random::kStrokeHue + 1) *
                                 kStrokeColorSeedSpread}),
            std::nullopt, m.pressure, m.opacityPressure, true});
    // The opacity scale is fixed at 1, so the mean taper opacity in `m` plays no part here.
    const double alpha = dabAlpha(s, std::clamp(m.opacityPressure, 0.0, 1.0), 1);
    if (!(alpha > 0)) return;
    // Tints the mask in place, so it is no longer white afterwards; ensureSize clears it before
    // the next use.
    tintByAlpha(scratch.mask.view(), scratch.mask.view(), color);
    raster::Paint paint;
    paint.alpha = static_cast<float>(alpha);
    paint.mode = s.derived().dabMode;
    // The origin is in whole pixels, so the translation adds no fractional shift that would need
    // smoothing.
    c.draw_image(scratch.mask.view(), Transform::translation(origin.x, origin.y), paint,
                 raster::Sampling::nearest);
}

}  // namespace quillmoth::brush
