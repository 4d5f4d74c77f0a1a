#pragma once

// Path geometry shared by the stroke renderers: diameters, spacing and dab placement.
#include <span>
#include <vector>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/brush_stroke.hpp"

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
// Returns the distance carried past the last dab.
double placeDabs(std::span<const StrokePoint> points, std::size_t first,
                 const ResolvedBrushSettings& s, bool grainImage, bool withTaper, double carried,
                 std::vector<DabPoint>& out);

// Arc lengths and progress recomputed over a whole list.
void measure(std::vector<StrokePoint>& points);

}  // namespace quillmoth::brush::layout

namespace quillmoth::brush {
// The grain's scale factor at a diameter (grain scale and zoom).
double grainScaleFactor(const BrushDefinition& d, double diameter);
}  // namespace quillmoth::brush
