#pragma once

// Path geometry shared by the stroke renderers: diameters, spacing and dab placement.
#include <optional>
#include <span>
#include <vector>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::brush::layout {

double pressureTerm(const BrushDefinition& d, double pressure);
double dabDiameter(const ResolvedBrushSettings& s, double pressure, double sizeScale);
double pathDiameter(const ResolvedBrushSettings& s, double pressure, double sizeScale);
double spacingFraction(const ResolvedBrushSettings& s, bool grainImage);
double spacingAt(const ResolvedBrushSettings& s, const DabPoint& p, double pathDiameterHere,
                 bool grainImage, bool withTaper);
double baseSpacing(const ResolvedBrushSettings& s, bool grainImage);
// The blur of a dab of diameter d (algorithm of the edges: hardness, wet edges, smoothness).
double dabBlur(const ResolvedBrushSettings& s, double diameter);

DabPoint dabPointOf(const StrokePoint& p);
DabPoint interpolate(const StrokePoint& a, const StrokePoint& b, double t);

// Walks the points from index `first` with the carried distance and appends dab places.
// Returns the distance carried past the last dab. With an `area`, each segment is walked only
// where it crosses the area (a segment inside it is walked exactly as without), and no segment
// lays more than kMaxDabsPerSegment dabs.
double placeDabs(std::span<const StrokePoint> points, std::size_t first,
                 const ResolvedBrushSettings& s, bool grainImage, bool withTaper, double carried,
                 std::vector<DabPoint>& out,
                 const std::optional<raster::Rect>& area = std::nullopt);

// The dab places of a whole stroke (what dabPlacements gives), with segments clipped to `area`.
std::vector<DabPoint> strokeDabs(std::span<const StrokePoint> points,
                                 const ResolvedBrushSettings& s, bool grainImage,
                                 const std::optional<raster::Rect>& area);

// How far from its path a stroke's ink can reach: half its widest dab and every margin (blur,
// jitter, rows, tips, splatter).
double brushReach(const ResolvedBrushSettings& s);

// Dabs laid along one segment at most; a segment clipped to a document's reach needs a few
// tens of thousands at the closest spacing.
inline constexpr std::size_t kMaxDabsPerSegment = 1 << 17;

// Beyond a stroke's reach, the margin around the surface in which segments are still walked
// whole, so that strokes running off the surface keep their dabs exactly where they were.
inline constexpr double kWalkedMargin = 4096;

// The part [t0, t1] of the segment a→b inside `area`; nothing when it misses it.
struct SegmentSpan {
    double t0 = 0;
    double t1 = 1;
};
std::optional<SegmentSpan> clipSegment(raster::Point a, raster::Point b, const raster::Rect& area);

// Arc lengths and progress recomputed over a whole list.
void measure(std::vector<StrokePoint>& points);

}  // namespace quillmoth::brush::layout

namespace quillmoth::brush {
// The grain's scale factor at a diameter (grain scale and zoom).
double grainScaleFactor(const BrushDefinition& d, double diameter);
}  // namespace quillmoth::brush
