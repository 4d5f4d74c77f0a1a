#pragma once

#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/path.hpp"

namespace quillmoth::engine {

// A quadratic curve from `from` through the control `control` to `to`.
struct QuadCurve {
    raster::Point from;
    raster::Point control;
    raster::Point to;
};

// How far beyond a surface a curve may reach and still be drawn whole: further than any pointer
// on the canvas carries a stroke, so only curves from outside input are cut.
inline constexpr double kWholeCurveMargin = 4096;

// Whether the curve's control box lies inside `area`.
bool curveInside(const QuadCurve& curve, const raster::Rect& area);
// Whether the curve's control box meets `area`.
bool curveMeets(const QuadCurve& curve, const raster::Rect& area);

// The parts of a curve that reach far beyond `reach` cut down to what can meet it: the curve is
// halved until each half lies inside `reach` grown by kWholeCurveMargin or misses `reach`, and
// the kept halves are appended to `path` (touching halves as one subpath), so the work follows
// the part of the curve that can show rather than its length.
void appendReachingParts(raster::Path& path, const QuadCurve& curve, const raster::Rect& reach);

}  // namespace quillmoth::engine
