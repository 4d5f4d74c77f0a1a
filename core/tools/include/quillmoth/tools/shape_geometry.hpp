#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::tools {

// One anchor of a path shape: position and handle offsets as fractions of the shape's box.
struct FractionAnchor {
    double x = 0;
    double y = 0;
    double inX = 0;
    double inY = 0;
    double outX = 0;
    double outY = 0;
    friend bool operator==(const FractionAnchor&, const FractionAnchor&) = default;
};

// An anchor being placed by the pen: position in document pixels, handles as pixel offsets.
struct PixelAnchor {
    double x = 0;
    double y = 0;
    double inX = 0;
    double inY = 0;
    double outX = 0;
    double outY = 0;
    friend bool operator==(const PixelAnchor&, const PixelAnchor&) = default;
};

// What the geometry needs of a shape record.
struct ShapeGeometry {
    std::string_view type;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double rotation = 0;
    double lineWidth = 4;
    std::optional<double> cornerRadius;
    bool rounded = false;
    bool filled = false;
    bool closed = false;
    std::span<const FractionAnchor> anchors;

    double width() const;   // |x2 − x1|
    double height() const;  // |y2 − y1|
};

// The layer name a new shape of this type gets; empty for a type the tools do not know.
std::string_view shapeLayerName(std::string_view type);
bool shapeCanFill(std::string_view type);
bool shapeHasCorners(std::string_view type);
bool isPolygonShape(std::string_view type);

// The outline points of the polygon types (rect, triangle, diamond, pentagon, star); empty for
// the others.
std::vector<raster::Point> shapeVertices(std::string_view type, double x1, double y1, double x2,
                                         double y2);
// A radius limited to half the shorter side; 0 for a radius that is not a finite positive
// number or a box without area.
double clampCornerRadius(double radius, double w, double h);
// 0.45 × the shortest edge longer than 10⁻⁶ (0 when there is none).
double polygonCornerLimit(std::span<const raster::Point> vertices);
double maxCornerRadius(std::string_view type, double x1, double y1, double x2, double y2);
// The radius the record asks for: its corner radius, else 0.18 of the shorter side for the
// older `rounded` form, clamped to the box.
double effectiveCornerRadius(const ShapeGeometry& shape, double w, double h);
// The closed outline through the vertices with corners cut back and rounded by up to `radius`.
// Empty with fewer than three vertices.
raster::Path roundedPolygon(std::span<const raster::Point> vertices, double radius);
// The cubic Bézier path through the anchors mapped into the (signed) box.
raster::Path anchorPath(const ShapeGeometry& shape);
// More anchors than a pen path drawn by hand ever has; a path with more is not drawn, since each
// of its curves can cross the whole box and the stroke's cost grows with their product.
inline constexpr std::size_t kMaxPathAnchors = 4096;
// Draws the shape (outline, and fill when asked and allowed) rotated about its box centre.
// Unknown types, paths without anchors and paths with more than kMaxPathAnchors draw nothing.
void drawShape(raster::Canvas& canvas, const ShapeGeometry& shape, raster::Rgb8 color);
// Whether a press hits the shape: inside its box widened by max(8, line width), in the box's
// own rotated frame.
bool hitShape(raster::Point point, const ShapeGeometry& shape);

// A finished pen path: its box (at least one pixel wide and high) and the anchors as fractions.
struct AnchoredPath {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    std::vector<FractionAnchor> anchors;
};
// Nothing for fewer than two anchors.
std::optional<AnchoredPath> shapeFromAnchors(std::span<const PixelAnchor> anchors);

// The mirrored copies of a pen path's anchors: one for mode "x" or "y", three (90°, 180°, 270°)
// for "circle", none otherwise.
std::vector<std::vector<PixelAnchor>> mirrorAnchors(std::span<const PixelAnchor> anchors,
                                                    std::string_view mode, double centerX,
                                                    double centerY);

}  // namespace quillmoth::tools
