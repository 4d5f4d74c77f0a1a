#include "quillmoth/engine/strokes/stroke_render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmoth::engine {

namespace {

constexpr double kRegionMargin = 4;
constexpr double kCaptureMargin = 4 + 8;

raster::Paint solid(raster::Rgba8 color) {
    return raster::Paint::solid(color);
}

}  // namespace

double PointerToolGeometry::blurRadius() const {
    return (1.0 - hardness / 100.0) * size / 2.0;
}

double PointerToolGeometry::widthAt(double pressure, bool eraser) const {
    if (eraser) return size;
    return std::max(1.0, size * (0.05 + 0.95 * pressure));
}

DirtyRect pointBounds(std::span<const std::vector<brush::StrokePoint>> sets) {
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
    const double o = std::ceil(geometry.size / 2 + geometry.blurRadius()) + kRegionMargin;
    const double left = std::max(0.0, std::floor(box.left - o));
    const double top = std::max(0.0, std::floor(box.top - o));
    const double width = std::min(documentWidth - left, std::ceil(box.width + 2 * o + 1));
    const double height = std::min(documentHeight - top, std::ceil(box.height + 2 * o + 1));
    if (!(width > 0) || !(height > 0)) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
            static_cast<int>(height)};
}

DirtyRect strokeCaptureRect(const DirtyRect& setBox, const PointerToolGeometry& geometry) {
    const double g = std::ceil(geometry.size / 2 + 3 * geometry.blurRadius()) + kCaptureMargin;
    return {setBox.left - g, setBox.top - g, setBox.width + 2 * g, setBox.height + 2 * g};
}

void drawRoundStroke(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                     const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color) {
    if (points.empty()) return;
    const raster::Paint paint = solid(color);
    const auto width = [&](double pressure) { return geometry.widthAt(pressure, eraser); };
    if (points.size() == 1) {
        raster::Path disc;
        disc.circle({points[0].x, points[0].y}, width(points[0].pressure) / 2);
        canvas.fill(disc, paint);
        return;
    }
    raster::StrokeStyle style;
    style.cap = raster::LineCap::round;
    style.join = raster::LineJoin::round;
    raster::Point start{points[0].x, points[0].y};
    double startPressure = points[0].pressure;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const auto& p = points[i];
        const auto& q = points[i + 1];
        const raster::Point end{(p.x + q.x) / 2, (p.y + q.y) / 2};
        const double endPressure = (p.pressure + q.pressure) / 2;
        raster::Path segment;
        segment.move_to(start).quad_to({p.x, p.y}, end);
        style.width = width((startPressure + endPressure) / 2);
        canvas.stroke(segment, style, paint);
        start = end;
        startPressure = endPressure;
    }
    const auto& last = points.back();
    raster::Path segment;
    segment.move_to(start).line_to({last.x, last.y});
    style.width = width((startPressure + last.pressure) / 2);
    canvas.stroke(segment, style, paint);
}

void drawPointerToolInk(raster::Surface& ink, const raster::PixelRect& region,
                        std::span<const std::vector<brush::StrokePoint>> sets,
                        const PointerToolStyle& style, brush::BrushRenderer& renderer) {
    const bool eraser = style.tool == "eraser";
    const raster::Rgb8 rgb = eraser ? raster::Rgb8{255, 255, 255} : style.color;
    raster::Canvas canvas(ink.view(region));
    canvas.set_transform(raster::Transform::translation(-region.x, -region.y));
    if (style.tool == "pencil") {
        const brush::ResolvedBrushSettings pencil =
            brush::pencilStrokeSettings(rgb, style.geometry.size, style.geometry.hardness);
        for (const auto& set : sets) renderer.renderPencilMarks(&canvas, set, pencil);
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
    paint.alpha = static_cast<float>(std::clamp(style.opacity, 0.0, 1.0));
    if (style.tool == "pencil") {
        paint.mode = raster::BlendMode::multiply;
    } else if (style.tool == "eraser") {
        paint.mode =
            style.paintsPaper ? raster::BlendMode::source_over : raster::BlendMode::destination_out;
    }
    if (style.geometry.soft()) paint.filter.blur(style.geometry.blurRadius());
    target.draw_image(ink.view(region), raster::Transform::translation(region.x, region.y), paint,
                      raster::Sampling::nearest);
}

}  // namespace quillmoth::engine
