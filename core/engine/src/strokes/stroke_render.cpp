/*
 * Works out how wide pen, pencil and eraser lines are and which pixels they can touch, and draws
 * them in two steps. Ink first goes opaque onto a separate surface, then the finished ink is
 * blended onto the layer with the stroke's opacity, blur and blend mode. A round stroke is a chain
 * of curves that meet at the midpoints between points, closed by a straight end to the last point.
 * A new point therefore leaves the finished curves as they are and replaces only that end. Both
 * steps must be given the same region, as it ties ink pixels to document positions.
 */
#include "quillmoth/engine/strokes/stroke_render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmoth/engine/strokes/reaching_curve.hpp"
#include "quillmoth/raster/local_target_bounds.hpp"

namespace quillmoth::engine {

namespace {

constexpr double kRegionMargin = 4;
// Wider than the region's margin, so that the captured area leaves more room around the ink than
// the region it is drawn in.
constexpr double kCaptureMargin = 4 + 8;

raster::Paint solid(raster::Rgba8 color) {
    return raster::Paint::solid(color);
}

}  // namespace

// Falls from half the size at hardness 0 to nothing at 100: size 40 with hardness 50 gives 0.5 *
// 40 / 2 = 10.
double PointerToolGeometry::blurRadius() const {
    return (1.0 - hardness / 100.0) * size / 2.0;
}

// The eraser ignores pressure. Other lines run from 5% to 100% of the size but never below one
// pixel: size 20 at pressure 0.5 gives 20 * 0.525 = 10.5, while size 4 at 0.05 gives 0.39 and is
// raised to 1.
double PointerToolGeometry::widthAt(double pressure, bool eraser) const {
    if (eraser) return size;
    return std::max(1.0, size * (0.05 + 0.95 * pressure));
}

DirtyRect pointBounds(std::span<const std::vector<brush::StrokePoint>> sets) {
    // Starting from an inverted, infinite box lets the first point set all four sides. If there
    // are no points it stays inverted, which the test below turns into an empty result.
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    for (const auto& set : sets) {
        for (const auto& p : set) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    if (x0 > x1) return {};
    // A box of one point has no area; it is still a place (width and height 0).
    return {x0, y0, x1 - x0, y1 - y0};
}

raster::PixelRect workingRegion(const DirtyRect& box, const PointerToolGeometry& geometry,
                                int documentWidth, int documentHeight) {
    // For size 20 and hardness 50 this is ceil(10 + 5) + 4 = 19. A box from x 100 with width 50
    // then gives a left edge of 81 and a width of 50 + 38 + 1 = 89, cut at the document's edge.
    // The extra 1 makes up for rounding the left edge down.
    const double o = std::ceil(geometry.size / 2 + geometry.blurRadius()) + kRegionMargin;
    const double left = std::max(0.0, std::floor(box.left - o));
    const double top = std::max(0.0, std::floor(box.top - o));
    const double width = std::min(documentWidth - left, std::ceil(box.width + 2 * o + 1));
    const double height = std::min(documentHeight - top, std::ceil(box.height + 2 * o + 1));
    // A box wholly past the right or bottom edge leaves no positive size, and the caller gets an
    // empty region.
    if (!(width > 0) || !(height > 0)) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
            static_cast<int>(height)};
}

// Allows three blur radii, since a blur spreads past its nominal radius: size 20 with hardness 50
// gives ceil(10 + 15) + 12 = 37 on each side. Unlike the working region, the result is not cut to
// the document.
DirtyRect strokeCaptureRect(const DirtyRect& setBox, const PointerToolGeometry& geometry) {
    const double g = std::ceil(geometry.size / 2 + 3 * geometry.blurRadius()) + kCaptureMargin;
    return {setBox.left - g, setBox.top - g, setBox.width + 2 * g, setBox.height + 2 * g};
}

namespace {

// Where segment i starts: the first point, or the midpoint of points i - 1 and i.
struct SegmentStart {
    raster::Point at;
    double pressure;
};

SegmentStart segmentStart(std::span<const brush::StrokePoint> points, std::size_t i) {
    // Index 0 is allowed too, so the end of a one-point stroke starts at that point. From 2
    // upwards, i must be a valid index.
    if (i <= 1) return {{points[0].x, points[0].y}, points[0].pressure};
    const auto& p = points[i - 1];
    const auto& q = points[i];
    return {{(p.x + q.x) / 2, (p.y + q.y) / 2}, (p.pressure + q.pressure) / 2};
}

raster::StrokeStyle roundStyle(double width) {
    raster::StrokeStyle style;
    // Each segment is stroked separately with its own width, so round caps are what closes the
    // joints between them.
    style.cap = raster::LineCap::round;
    style.join = raster::LineJoin::round;
    style.width = width;
    return style;
}

// The box of some points grown by half the widest line and the anti-aliased edge.
raster::PixelRect inkBounds(std::initializer_list<raster::Point> points,
                            const PointerToolGeometry& geometry) {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    for (const raster::Point& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // No line is wider than the size or one pixel, whichever is more, as pressure stops at 1. For
    // size 10 the margin is 7, so a point at x 20.5 gives a box from 13 to 28. A quadratic curve
    // stays within the hull of its three points, so boxing those is enough.
    const double g = std::max(1.0, geometry.size) / 2 + 2;
    const double left = std::floor(x0 - g);
    const double top = std::floor(y0 - g);
    return {static_cast<int>(left), static_cast<int>(top),
            static_cast<int>(std::ceil(x1 + g) - left), static_cast<int>(std::ceil(y1 + g) - top)};
}

// Strokes a segment (a line when `straight`, its control then the midpoint) with round ends.
// A segment that cannot reach the canvas is skipped, which changes no pixel; one that reaches far
// beyond it, as only outside input does, is cut down to the parts that can reach it, so its cost
// follows what can show rather than its length.
void strokeReachingCurve(raster::Canvas& canvas, const QuadCurve& curve, bool straight,
                         double width, const PointerToolGeometry& geometry, raster::Rgba8 color) {
    const raster::Rect reach =
        raster::local_target_bounds(canvas, std::max(1.0, geometry.size) / 2 + 2);
    if (!curveMeets(curve, reach)) return;
    raster::Path path;
    // The larger box lets a curve that runs only a little past the canvas be stroked in one piece,
    // leaving cutting for the far-reaching ones.
    const raster::Rect whole{reach.x0 - kWholeCurveMargin, reach.y0 - kWholeCurveMargin,
                             reach.x1 + kWholeCurveMargin, reach.y1 + kWholeCurveMargin};
    if (!curveInside(curve, whole)) {
        appendReachingParts(path, curve, reach);
    } else if (straight) {
        path.move_to(curve.from).line_to(curve.to);
    } else {
        path.move_to(curve.from).quad_to(curve.control, curve.to);
    }
    canvas.stroke(path, roundStyle(width), solid(color));
}

}  // namespace

// Needs i to be at least 1 and a point after it. The point itself is the control, so the curve
// bends towards it without having to pass through it.
void drawRoundSegment(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                      std::size_t i, const PointerToolGeometry& geometry, bool eraser,
                      raster::Rgba8 color) {
    const SegmentStart start = segmentStart(points, i);
    const SegmentStart end = segmentStart(points, i + 1);
    const auto& p = points[i];
    // A segment has one width, from the mean pressure of its ends. With pressures 0.2, 0.4 and 0.8
    // and i = 1, the start has 0.2 and the end 0.6, so size 20 is drawn at pressure 0.4, which is
    // 8.6 wide.
    strokeReachingCurve(canvas, {start.at, {p.x, p.y}, end.at}, false,
                        geometry.widthAt((start.pressure + end.pressure) / 2, eraser), geometry,
                        color);
}

// Draws the part that the next point will replace. The list must not be empty.
void drawRoundEnd(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                  const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color) {
    const auto& last = points.back();
    if (points.size() == 1) {
        raster::Path disc;
        disc.circle({last.x, last.y}, geometry.widthAt(last.pressure, eraser) / 2);
        canvas.fill(disc, solid(color));
        return;
    }
    const SegmentStart start = segmentStart(points, points.size() - 1);
    const raster::Point to{last.x, last.y};
    // A control halfway along the line makes it a valid curve of the same shape, so the reach
    // tests and the cutting work for lines as well.
    const raster::Point middle{(start.at.x + to.x) / 2, (start.at.y + to.y) / 2};
    strokeReachingCurve(canvas, {start.at, middle, to}, true,
                        geometry.widthAt((start.pressure + last.pressure) / 2, eraser), geometry,
                        color);
}

// Boxes the same three points that drawRoundSegment() strokes; the two must stay in step, or
// changed ink could fall outside the reported box.
raster::PixelRect roundSegmentBounds(std::span<const brush::StrokePoint> points, std::size_t i,
                                     const PointerToolGeometry& geometry) {
    const auto& p = points[i];
    return inkBounds({segmentStart(points, i).at, {p.x, p.y}, segmentStart(points, i + 1).at},
                     geometry);
}

raster::PixelRect roundEndBounds(std::span<const brush::StrokePoint> points,
                                 const PointerToolGeometry& geometry) {
    const auto& last = points.back();
    // With a single point both entries are the same place, and the margin alone covers the disc.
    return inkBounds({segmentStart(points, points.size() - 1).at, {last.x, last.y}}, geometry);
}

void drawRoundStroke(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                     const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color) {
    if (points.empty()) return;
    // For points 0 to 3 this draws 0 to the middle of 1 and 2, then on to the middle of 2 and 3,
    // and the end adds the line to 3. With one or two points the loop does not run. Writing i + 1
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        drawRoundSegment(canvas, points, i, geometry, eraser, color);
    }
    drawRoundEnd(canvas, points, geometry, eraser, color);
}

void drawPointerToolInk(raster::Surface& ink, const raster::PixelRect& region,
                        std::span<const std::vector<brush::StrokePoint>> sets,
                        const PointerToolStyle& style, brush::BrushRenderer& renderer) {
    const bool eraser = style.tool == "eraser";
    const raster::Rgb8 rgb = eraser ? raster::Rgb8{255, 255, 255} : style.color;
    raster::Canvas canvas(ink.view(region));
    // Points keep their document coordinates; the shift maps the region's corner to the view's
    // origin.
    canvas.set_transform(raster::Transform::translation(-region.x, -region.y));
    if (style.tool == "pencil") {
        const brush::ResolvedBrushSettings pencil =
            brush::pencilStrokeSettings(rgb, style.geometry.size, style.geometry.hardness);
        for (const auto& set : sets) renderer.renderPencilMarks(&canvas, set, pencil);
        // Applied once after all sets are drawn; inside the loop it would wear down the earlier
        // sets' marks again.
        brush::erodePaperGrain(ink.view(), {region.x, region.y, region.width, region.height}, 1);
        return;
    }
    for (const auto& set : sets) {
        drawRoundStroke(canvas, set, style.geometry, eraser, {rgb.r, rgb.g, rgb.b, 255});
    }
}

void compositePointerToolInk(raster::Canvas& target, const raster::Surface& ink,
                             const raster::PixelRect& region, const PointerToolStyle& style) {
    raster::Paint paint;
    // Opacity applies to the finished ink as a whole, so a stroke at 0.5 that crosses itself is no
    // darker at the crossing.
    paint.alpha = static_cast<float>(std::clamp(style.opacity, 0.0, 1.0));
    if (style.tool == "pencil") {
        paint.mode = raster::BlendMode::multiply;
    } else if (style.tool == "eraser") {
        // On paper the eraser paints its white ink over the layer; elsewhere the ink's coverage
        // takes away the layer's alpha, and its colour does not matter.
        paint.mode =
            style.paintsPaper ? raster::BlendMode::source_over : raster::BlendMode::destination_out;
    }
    if (style.geometry.soft()) paint.filter.blur(style.geometry.blurRadius());
    // The offset is a whole number of pixels, so nearest sampling copies the ink one to one
    // without softening its edges.
    target.draw_image(ink.view(region), raster::Transform::translation(region.x, region.y), paint,
                      raster::Sampling::nearest);
}

}  // namespace quillmoth::engine
