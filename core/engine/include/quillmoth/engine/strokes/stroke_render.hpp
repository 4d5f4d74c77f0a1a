#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/engine/dirty_rect.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// The geometry of one pen, pencil or eraser render for a tool size and hardness.
struct PointerToolGeometry {
    double size = 12;
    double hardness = 100;

    // The blur's standard deviation; a stroke is soft when it is above half a pixel.
    double blurRadius() const;
    bool soft() const { return blurRadius() > 0.5; }
    // The line width at a pressure: the eraser always draws at the tool size.
    double widthAt(double pressure, bool eraser) const;
};

// The bounding box of every point of every set (empty without points).
DirtyRect pointBounds(std::span<const std::vector<brush::StrokePoint>> sets);

// The part of the document a render draws in: the points' box grown by the reach of the line
// and its blur, clamped to the document; empty when nothing of it is on the document.
raster::PixelRect workingRegion(const DirtyRect& box, const PointerToolGeometry& geometry,
                                int documentWidth, int documentHeight);

// What a render can change on the layer for one point set: its box grown by three blur radii and
// a margin.
DirtyRect strokeCaptureRect(const DirtyRect& setBox, const PointerToolGeometry& geometry);

// Draws one point set with round caps and joins: a single point as a disc, more as quadratic
// segments through the midpoints, each as wide as its mean pressure asks.
void drawRoundStroke(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                     const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color);

// The pieces drawRoundStroke lays, in its order: the quadratic segment i (1 <= i <= n - 2) from
// the midpoint before point i through it to the midpoint after it, then the end (a line to the
// last point, or a disc for a single point). Their bounds hold every pixel they touch.
void drawRoundSegment(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                      std::size_t i, const PointerToolGeometry& geometry, bool eraser,
                      raster::Rgba8 color);
void drawRoundEnd(raster::Canvas& canvas, std::span<const brush::StrokePoint> points,
                  const PointerToolGeometry& geometry, bool eraser, raster::Rgba8 color);
raster::PixelRect roundSegmentBounds(std::span<const brush::StrokePoint> points, std::size_t i,
                                     const PointerToolGeometry& geometry);
raster::PixelRect roundEndBounds(std::span<const brush::StrokePoint> points,
                                 const PointerToolGeometry& geometry);

// How a pen, pencil or eraser stroke meets its layer: the tool, its geometry, colour and opacity,
// and whether an eraser paints paper (on the background of a document without reference layers).
struct PointerToolStyle {
    std::string_view tool;
    PointerToolGeometry geometry;
    raster::Rgb8 color;
    double opacity = 1;
    bool paintsPaper = false;
};

// Draws every point set at full strength into `region` of `ink` (document coordinates), which
// the caller has cleared: pencil marks with the paper-grain erosion, or round strokes.
void drawPointerToolInk(raster::Surface& ink, const raster::PixelRect& region,
                        std::span<const std::vector<brush::StrokePoint>> sets,
                        const PointerToolStyle& style, brush::BrushRenderer& renderer);

// Composites the ink's region onto the target with the tool's operator and opacity; a soft
// stroke through its blur (bounded by the ink's reach, so only where it can spread).
void compositePointerToolInk(raster::Canvas& target, const raster::Surface& ink,
                             const raster::PixelRect& region, const PointerToolStyle& style);

}  // namespace quillmoth::engine
