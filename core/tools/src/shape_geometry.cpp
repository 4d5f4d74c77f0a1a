/*
 * Turns a shape's type, two corner points and style into a raster path, paints it, hit-tests it,
 * and converts drawn anchors into box fractions or mirrored copies. Drawing runs from drawShape
 * through outlinePath, which picks a builder by type string and hands back the corner radius so
 * that the stroke's joins match the outline. The two corners may come in either order: code that
 * needs edges takes the minimum and maximum, while triangles, arrows and anchor paths keep the
 * direction and so flip with the box. The only shared data is the constant type table.
 */
#include "quillmoth/tools/shape_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "quillmoth/raster/exact_math.hpp"
#include "quillmoth/raster/paint.hpp"
#include "quillmoth/raster/stroke_style.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::tools {

namespace {

using raster::Point;
constexpr double kPi = std::numbers::pi;
// Radii at or below this draw as sharp corners.
constexpr double kSharpRadius = 0.25;
// cos(0.001): corners closer than this to straight or to folded back stay sharp.
constexpr double kCosNearlyStraight = 0.99999950000004167;

struct TypeInfo {
    std::string_view type;
    std::string_view name;
    bool fill;
    bool corners;
};

// Each row holds the type, the layer name, whether it can be filled and whether it has corners.
// The last flag also serves as the polygon test, so a new row that sets it needs a branch in
// shapeVertices, or its outline comes out empty and nothing is drawn.
constexpr std::array<TypeInfo, 9> kTypes{{
    {"rect", "Rectangle", true, true},
    {"ellipse", "Ellipse", true, false},
    {"line", "Line", false, false},
    {"arrow", "Arrow", false, false},
    {"triangle", "Triangle", true, true},
    {"star", "Star", true, true},
    {"diamond", "Diamond", true, true},
    {"pentagon", "Pentagon", true, true},
    {"path", "Path", false, false},
}};

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid; null marks an unknown type, which callers turn into an empty name, false or no drawing.
const TypeInfo* typeInfo(std::string_view type) {
    for (const TypeInfo& info : kTypes) {
        if (info.type == type) return &info;
    }
    return nullptr;
}

// Geometry uses only IEEE-exact operations (sqrt, and the raster library's exact sine and
// cosine), so shapes rasterise to the same bytes natively and in the page, whose C libraries
// round their trigonometry differently.
double length(Point v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A positive inner radius makes a star with twice as many vertices, the odd ones on the inner
// circle. Angles start at −π/2, which is straight up because y grows downwards: a pentagon's first
// vertex is (cx, cy − outer) and its second, at −18°, is about (cx + 0.95 outer, cy − 0.31 outer).
// A star of zero size has inner 0 and so gets only five coincident points.
std::vector<Point> regularPolygon(double cx, double cy, double outer, double inner, int points) {
    std::vector<Point> out;
    const bool star = inner > 0;
    const int count = star ? points * 2 : points;
    out.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double a = star ? k * kPi / points - kPi / 2 : k * 2 * kPi / points - kPi / 2;
        const double r = star && k % 2 == 1 ? inner : outer;
        const auto [sin, cos] = raster::exact::sin_cos(a);
        out.push_back({cx + r * cos, cy + r * sin});
    }
    return out;
}

// The radius the drawing uses: the effective one, limited for polygons by their short edges.
double radiusInUse(const ShapeGeometry& shape, std::span<const Point> vertices) {
    double r = effectiveCornerRadius(shape, shape.width(), shape.height());
    // Rectangles need no edge limit, since the effective radius is already held to half the
    // shorter side.
    if (isPolygonShape(shape.type) && shape.type != "rect") {
        r = std::min(r, polygonCornerLimit(vertices));
    }
    return r;
}

// The radius is an output: it is reset to 0 first and stays so for types without corners. An
// unknown type gives an empty path, which drawShape skips.
raster::Path outlinePath(const ShapeGeometry& shape, double& radius) {
    raster::Path path;
    const double w = shape.width();
    const double h = shape.height();
    const double left = std::min(shape.x1, shape.x2);
    const double top = std::min(shape.y1, shape.y2);
    const std::string_view type = shape.type;
    radius = 0;
    if (type == "rect") {
        radius = effectiveCornerRadius(shape, w, h);
        const raster::Rect r{left, top, left + w, top + h};
        if (radius > kSharpRadius) {
            path.round_rect(r, radius);
        } else {
            path.rect(r);
        }
    } else if (type == "ellipse") {
        // Each half axis is at least 1, so an ellipse dragged flat still leaves a thin visible
        // outline.
        path.add_ellipse({left + w / 2, top + h / 2}, std::max(1.0, w / 2), std::max(1.0, h / 2));
    } else if (type == "line" || type == "arrow") {
        path.move_to(shape.x1, shape.y1).line_to(shape.x2, shape.y2);
        if (type == "arrow") {
            const double dx = shape.x2 - shape.x1;
            const double dy = shape.y2 - shape.y1;
            const double segment = length({dx, dy});
            // The head is a quarter of the arrow's length but at least 10: a length of 100 gives
            // 25, a length of 20 gives 10.
            const double head = std::max(10.0, 0.25 * segment);
            // The segment's direction turned by ∓30°; a zero-length arrow points right.
            const double ux = segment > 0 ? dx / segment : 1;
            const double uy = segment > 0 ? dy / segment : 0;
            const double cos30 = std::sqrt(3.0) / 2;
            // Both strokes of the head restart at the tip, so they are separate subpaths. For an
            // arrow from (0, 0) to (100, 0) the head is 25 and the strokes end near (78.35, 12.5)
            // and (78.35, −12.5).
            for (const double sin30 : {-0.5, 0.5}) {
                path.move_to(shape.x2, shape.y2)
                    .line_to(shape.x2 - head * (ux * cos30 - uy * sin30),
                             shape.y2 - head * (uy * cos30 + ux * sin30));
            }
        }
    } else if (type == "path") {
        path = anchorPath(shape);
    } else if (isPolygonShape(type)) {
        const auto vertices = shapeVertices(type, shape.x1, shape.y1, shape.x2, shape.y2);
        radius = radiusInUse(shape, vertices);
        // The threshold is the one drawShape uses to choose the join, so sharp outlines get mitred
        // joins and rounded ones get round joins.
        path = roundedPolygon(vertices, radius > kSharpRadius ? radius : 0);
    }
    return path;
}

}  // namespace

double ShapeGeometry::width() const {
    return std::abs(x2 - x1);
}
double ShapeGeometry::height() const {
    return std::abs(y2 - y1);
}

// An unknown type gives an empty view, and a known one a view of the table's static text.
std::string_view shapeLayerName(std::string_view type) {
    const TypeInfo* info = typeInfo(type);
    return info != nullptr ? info->name : std::string_view{};
}

bool shapeCanFill(std::string_view type) {
    const TypeInfo* info = typeInfo(type);
    return info != nullptr && info->fill;
}

bool shapeHasCorners(std::string_view type) {
    const TypeInfo* info = typeInfo(type);
    return info != nullptr && info->corners;
}

bool isPolygonShape(std::string_view type) {
    return shapeHasCorners(type);
}

// The triangle's apex lies on y1, so a box dragged upwards turns it over. The pentagon and star
// sit in a circle of half the shorter side, so they neither stretch nor flip with the box. Types
// without vertices return an empty list.
std::vector<Point> shapeVertices(std::string_view type, double x1, double y1, double x2,
                                 double y2) {
    const double w = std::abs(x2 - x1);
    const double h = std::abs(y2 - y1);
    const double cx = (x1 + x2) / 2;
    const double cy = (y1 + y2) / 2;
    if (type == "rect") {
        const double l = std::min(x1, x2);
        const double t = std::min(y1, y2);
        return {{l, t}, {l + w, t}, {l + w, t + h}, {l, t + h}};
    }
    if (type == "triangle") return {{cx, y1}, {x2, y2}, {x1, y2}};
    if (type == "diamond") return {{cx, y1}, {x2, cy}, {cx, y2}, {x1, cy}};
    const double r = std::min(w, h) / 2;
    if (type == "pentagon") return regularPolygon(cx, cy, r, 0, 5);
    // The inner radius is about 0.382 of the outer one, the ratio at which the edges of a
    // five-pointed star line up across its arms: an outer radius of 50 gives about 19.1.
    if (type == "star") return regularPolygon(cx, cy, r, r * (3 - std::sqrt(5.0)) / 2, 5);
    return {};
}

// A radius that is zero, negative or not finite gives 0, as does a box without area, so an
// infinite radius means sharp corners and not the largest ones. Otherwise a radius of 80 in a 100
// by 60 box becomes 30.
double clampCornerRadius(double radius, double w, double h) {
    if (!std::isfinite(radius) || radius <= 0 || !(std::min(w, h) > 0)) return 0;
    return std::min(radius, std::min(w, h) / 2);
}

// Two corners share each edge, so each may use at most 0.45 of it and a tenth stays straight.
// Edges of almost no length are skipped, otherwise coincident vertices would force the limit to 0.
// With no usable edge the result is 0.
double polygonCornerLimit(std::span<const Point> vertices) {
    double shortest = INFINITY;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Point a = vertices[i];
        const Point b = vertices[(i + 1) % vertices.size()];
        const double edge = length({b.x - a.x, b.y - a.y});
        if (edge > 1e-6) shortest = std::min(shortest, edge);
    }
    return std::isfinite(shortest) ? 0.45 * shortest : 0;
}

// Gives the largest radius that still changes the drawing. In a 100 by 100 box a star's edges are
// about 36.3 long, so its limit is about 16.3 and not 50. Types without corners still get half the
// shorter side.
double maxCornerRadius(std::string_view type, double x1, double y1, double x2, double y2) {
    const double half = std::min(std::abs(x2 - x1), std::abs(y2 - y1)) / 2;
    // A rectangle's rounded corners meet at right angles, so half the shorter side is reachable.
    if (!isPolygonShape(type) || type == "rect") return half;
    const auto vertices = shapeVertices(type, x1, y1, x2, y2);
    return std::min(half, polygonCornerLimit(vertices));
}

// An explicit radius wins over the rounded flag, even when it is 0, which keeps the corners sharp.
// The flag alone means 18% of the shorter side: 9 for a 100 by 50 box.
double effectiveCornerRadius(const ShapeGeometry& shape, double w, double h) {
    if (shape.cornerRadius) return clampCornerRadius(*shape.cornerRadius, w, h);
    if (shape.rounded) return clampCornerRadius(std::min(w, h) * 0.18, w, h);
    return 0;
}

// The radius here is the distance cut from each edge at a vertex, and the arc's own radius follows
// from the corner's angle. A right angle cut by 10 gets an arc of radius 10, a 60° corner cut by
// 10 one of about 5.77. Fewer than three vertices give an empty path.
raster::Path roundedPolygon(std::span<const Point> vertices, double radius) {
    raster::Path path;
    const std::size_t n = vertices.size();
    if (n < 3) return path;
    for (std::size_t i = 0; i < n; ++i) {
        const Point prev = vertices[(i + n - 1) % n];
        const Point v = vertices[i];
        const Point next = vertices[(i + 1) % n];
        const Point in{v.x - prev.x, v.y - prev.y};
        const Point out{next.x - v.x, next.y - v.y};
        const double f = length(in);
        const double p = length(out);
        bool sharp = f < 1e-6 || p < 1e-6 || radius <= 0;
        double cut = 0;
        double arcRadius = 0;
        if (!sharp) {
            const double dot = (in.x * out.x + in.y * out.y) / (f * p);
            // The interior angle v by its cosine: tan(v / 2) = √((1 − cos v) / (1 + cos v)), and
            // v outside 0.001..π − 0.001 is |cos v| above cos(0.001).
            const double cosAngle = std::clamp(-dot, -1.0, 1.0);
            // The cap is applied again for the two edges of this corner, so arcs at neighbouring
            // vertices cannot overlap whatever radius the caller passes.
            cut = std::min({radius, 0.45 * f, 0.45 * p});
            arcRadius = cut * std::sqrt((1 - cosAngle) / (1 + cosAngle));
            // A straight corner would need an infinite arc and a folded one an arc of radius 0, so
            // both stay sharp. The cosine test is written as a negated comparison so that NaN also
            // counts as sharp.
            sharp = cut <= kSharpRadius || !std::isfinite(arcRadius) || arcRadius <= kSharpRadius ||
                    !(std::fabs(cosAngle) <= kCosNearlyStraight);
        }
        if (sharp) {
            if (i == 0) {
                path.move_to(v);
            } else {
                path.line_to(v);
            }
            continue;
        }
        // Stepping back from the vertex along the incoming edge by the cut gives the arc's tangent
        // point, so the line runs into the arc without a kink.
        const Point entry{v.x - in.x / f * cut, v.y - in.y / f * cut};
        // The path starts at the first corner's entry and not at its vertex, so the closing line
        // from the last corner meets the first arc.
        if (i == 0) {
            path.move_to(entry);
        } else {
            path.line_to(entry);
        }
        path.arc_to(v, next, arcRadius);
    }
    return path.close();
}

// Anchor positions are fractions of the box, and handles are fractional offsets from their own
// anchor. Width and height keep their sign here, so swapping the box's corners mirrors the path.
// With x1 = 10 and x2 = 110, an anchor at 0.25 lies at 35, and an outX of 0.1 puts its control
// point at 45.
raster::Path anchorPath(const ShapeGeometry& shape) {
    raster::Path path;
    const auto anchors = shape.anchors;
    if (anchors.empty()) return path;
    const double w = shape.x2 - shape.x1;
    const double h = shape.y2 - shape.y1;
    const auto position = [&](const FractionAnchor& a) {
        return Point{shape.x1 + a.x * w, shape.y1 + a.y * h};
    };
    const auto curveTo = [&](const FractionAnchor& from, const FractionAnchor& to) {
        const Point start = position(from);
        const Point end = position(to);
        path.cubic_to({start.x + from.outX * w, start.y + from.outY * h},
                      {end.x + to.inX * w, end.y + to.inY * h}, end);
    };
    path.move_to(position(anchors[0]));
    for (std::size_t i = 1; i < anchors.size(); ++i) curveTo(anchors[i - 1], anchors[i]);
    // Two anchors or fewer stay open even when marked closed. The closing curve uses the last
    // anchor's outgoing and the first one's incoming handle, and close() then makes the meeting
    // point a join instead of two caps.
    if (shape.closed && anchors.size() > 2) {
        curveTo(anchors.back(), anchors.front());
        path.close();
    }
    return path;
}

namespace {

// A shape from outside whose outline (or turn) is not finite or reaches beyond this is not drawn:
// no document comes near it, and flattening such curves costs without bound.
constexpr double kFarthestShapeCoordinate = 1.0e6;

bool drawable(const ShapeGeometry& shape, const raster::Path& outline) {
    const raster::Rect box = outline.bounds();
    // NaN fails this comparison, so it is refused along with infinite and distant values.
    const auto near = [](double v) { return std::fabs(v) <= kFarthestShapeCoordinate; };
    return std::isfinite(shape.rotation) && near(shape.lineWidth) && near(box.x0) && near(box.y0) &&
           near(box.x1) && near(box.y1);
}

}  // namespace

// Unknown types, paths with no anchors or too many, and outlines that are empty or not drawable
// leave the canvas untouched. The anchor count is checked before the outline is built, so an
// oversized path costs nothing.
void drawShape(raster::Canvas& canvas, const ShapeGeometry& shape, raster::Rgb8 color) {
    if (typeInfo(shape.type) == nullptr) return;
    if (shape.type == "path" && (shape.anchors.empty() || shape.anchors.size() > kMaxPathAnchors)) {
        return;
    }
    double radius = 0;
    const raster::Path path = outlinePath(shape, radius);
    if (path.empty() || !drawable(shape, path)) return;

    const double cx = (shape.x1 + shape.x2) / 2;
    const double cy = (shape.y1 + shape.y2) / 2;
    canvas.save();
    // Moves the box centre to the origin, turns by the rotation in degrees and moves back.
    // hitShape must undo the same turn about the same centre.
    canvas.concat(raster::Transform::translation(-cx, -cy)
                      .then(raster::Transform::rotation(shape.rotation * kPi / 180))
                      .then(raster::Transform::translation(cx, cy)));
    const raster::Paint paint = raster::Paint::solid(color);
    // The fill goes first so that the stroke covers its edge. Paths are not fillable in the table,
    // so even a closed one is only stroked.
    if (shape.filled && shapeCanFill(shape.type)) canvas.fill(path, paint);
    raster::StrokeStyle style;
    style.width = std::max(1.0, shape.lineWidth);
    // By the usual ratio 1 / sin(angle / 2), corners sharper than about 47° lose their miter: a
    // star's 36° tips reach 3.24 and are cut, while a 60° triangle corner reaches 2 and stays
    // pointed.
    style.miter_limit = 2.5;
    if (shape.type == "path") {
        style.cap = raster::LineCap::round;
        style.join = raster::LineJoin::round;
    } else {
        style.cap = raster::LineCap::butt;
        style.join = radius > kSharpRadius ? raster::LineJoin::round : raster::LineJoin::miter;
    }
    canvas.stroke(path, style, paint);
    canvas.restore();
}

// Tests the turned bounding box and not the outline, so a click in the empty middle or corner of a
// shape also counts. The box grows by the line width, but by at least 8 on each side.
bool hitShape(Point point, const ShapeGeometry& shape) {
    const Point center{(shape.x1 + shape.x2) / 2, (shape.y1 + shape.y2) / 2};
    // The negative angle brings the point into the shape's unrotated frame. For a 100 by 20 box
    // centred on the origin and turned by 90°, the point (0, 45) becomes (45, 0) and hits.
    const double a = -shape.rotation * kPi / 180;
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    const auto [sin, cos] = raster::exact::sin_cos(a);
    const double lx = center.x + dx * cos - dy * sin;
    const double ly = center.y + dx * sin + dy * cos;
    const double margin = std::max(8.0, shape.lineWidth);
    return lx >= std::min(shape.x1, shape.x2) - margin &&
           lx <= std::max(shape.x1, shape.x2) + margin &&
           ly >= std::min(shape.y1, shape.y2) - margin &&
           ly <= std::max(shape.y1, shape.y2) + margin;
}

// The box encloses the anchors and their handle ends, and so the curves too, since a cubic stays
// within the hull of its control points. Fewer than two anchors or an infinite extent give no
// shape.
std::optional<AnchoredPath> shapeFromAnchors(std::span<const PixelAnchor> anchors) {
    if (anchors.size() < 2) return std::nullopt;
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    const auto include = [&](double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (const PixelAnchor& a : anchors) {
        include(a.x, a.y);
        include(a.x + a.inX, a.y + a.inY);
        include(a.x + a.outX, a.y + a.outY);
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
        !std::isfinite(maxY)) {
        return std::nullopt;
    }
    // Each side is at least 1, so a perfectly level or upright path does not divide by zero:
    // anchors all at y = 40 get a box from 40 to 41 and the fraction 0.
    maxX = std::max(maxX, minX + 1);
    maxY = std::max(maxY, minY + 1);
    const double w = maxX - minX;
    const double h = maxY - minY;
    AnchoredPath out{minX, minY, maxX, maxY, {}};
    out.anchors.reserve(anchors.size());
    for (const PixelAnchor& a : anchors) {
        // This is the inverse of anchorPath. Handles are offsets, so they are only scaled and the
        // box's origin is not subtracted.
        out.anchors.push_back(
            {(a.x - minX) / w, (a.y - minY) / h, a.inX / w, a.inY / h, a.outX / w, a.outY / h});
    }
    return out;
}

// Returns only the copies, without the original: one for "x" or "y", three for "circle" and none
// for another mode.
std::vector<std::vector<PixelAnchor>> mirrorAnchors(std::span<const PixelAnchor> anchors,
                                                    std::string_view mode, double centerX,
                                                    double centerY) {
    const auto copy = [&](auto&& map) {
        std::vector<PixelAnchor> out;
        out.reserve(anchors.size());
        for (const PixelAnchor& a : anchors) out.push_back(map(a));
        return out;
    };
    if (mode == "x") {
        return {copy([&](PixelAnchor a) {
            // Positions reflect about the centre while handles just change sign. With centerX =
            // 50, an x of 30 becomes 70 and an inX of 5 becomes −5.
            return PixelAnchor{2 * centerX - a.x, a.y, -a.inX, a.inY, -a.outX, a.outY};
        })};
    }
    if (mode == "y") {
        return {copy([&](PixelAnchor a) {
            return PixelAnchor{a.x, 2 * centerY - a.y, a.inX, -a.inY, a.outX, -a.outY};
        })};
    }
    if (mode != "circle") return {};
    std::vector<std::vector<PixelAnchor>> out;
    // Quarter turns are exact, so the copies land on whole pixels when the originals do.
    constexpr std::array<std::array<int, 2>, 3> turns{{{0, 1}, {-1, 0}, {0, -1}}};
    for (const auto& [c, s] : turns) {
        out.push_back(copy([&, c = c, s = s](PixelAnchor a) {
            const double dx = a.x - centerX;
            const double dy = a.y - centerY;
            return PixelAnchor{centerX + dx * c - dy * s, centerY + dx * s + dy * c,
                               a.inX * c - a.inY * s,     a.inX * s + a.inY * c,
                               a.outX * c - a.outY * s,   a.outX * s + a.outY * c};
        }));
    }
    return out;
}

}  // namespace quillmoth::tools
