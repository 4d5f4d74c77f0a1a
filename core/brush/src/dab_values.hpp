#pragma once

// One stamp worked out from the brush and the point under it, and the values every stroke mode
// shares: opacity by pressure, squash, ring colour, blur and the areas worth drawing in.
#include <optional>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/path.hpp"

namespace quillmoth::brush {

struct Dab {
    double x = 0;
    double y = 0;
    double diameter = 1;
    double rotation = 0;
    bool flipX = false;
    bool flipY = false;
    double squash = 1;
    double blur = 0;
    double alpha = 0;
    raster::Rgb8 color;
    raster::Rgb8 strokeColor;  // the colour without grain lightening, for grain stamps
    double seedX = 0;
    double seedY = 0;
    double tx = 1;
    double ty = 0;
    std::optional<raster::Point> prevTangent;
    DabPoint point;
    raster::Point origin;
};

// The opacity of a dab or piece at opacity pressure q, times the taper's opacity scale.
double dabAlpha(const ResolvedBrushSettings& s, double q, double opacityScale);
// How much `pressureRoundness` narrows a dab across the stroke (1: round).
double squashAt(const ResolvedBrushSettings& s, double opacityPressure);
// The colour of an edge ring of strength v.
raster::Rgb8 darken(raster::Rgb8 c, double v);
// The direction of (x, y); along x for no length.
raster::Point unitVector(double x, double y);
// A blur of `blur` when it is large enough to show.
raster::Filter blurFilter(double blur);

// Where a dab place or a piece can still reach the target, in the canvas's user coordinates.
raster::Rect drawnArea(const raster::Canvas& c, const ResolvedBrushSettings& s);
// Where the path is walked for dab places.
raster::Rect walkedArea(const raster::Canvas& c, const ResolvedBrushSettings& s);

// The dab's placement: centre, rotation, squash and flips.
raster::Transform dabTransform(const Dab& dab);
// The tip's outline of diameter d × scale centred on the origin (a circle for an image tip).
void tipPath(raster::Path& path, TipShape tip, double d, double scale);

}  // namespace quillmoth::brush
