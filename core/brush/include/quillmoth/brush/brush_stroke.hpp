#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::brush {

// One sample of a stroke after smoothing, in canvas pixels.
struct StrokePoint {
    double x = 0;
    double y = 0;
    double pressure = 1;                    // 0.05..1 for a pen, 1 otherwise
    std::optional<double> time;             // milliseconds
    std::optional<double> opacityPressure;  // 0..1; the pressure when absent
    std::optional<double> tiltMagnitude;    // 0..1
    std::optional<double> velocity;         // canvas pixels per second, smoothed
    double arcLength = 0;                   // path distance from the first point
    double strokeProgress = 0;              // arc length / the stroke's length so far
};

// A place on the path where dabs are laid, interpolated from the stroke's points.
struct DabPoint {
    double x = 0;
    double y = 0;
    double pressure = 1;
    double opacityPressure = 1;
    double arcLength = 0;
    double progress = 0;
    double tilt = 0;
    std::optional<double> velocity;
};

// What one stroke carries from frame to frame.
struct BrushStrokeState {
    int segmentEndIndex = 0;    // the last point already drawn
    double distSinceStamp = 0;  // path walked since the last dab
    std::optional<DabPoint> lastStamp;
    std::optional<raster::Point> grainOffset;
    std::optional<raster::Point> strokeColorSeed;
    std::uint32_t strokeSeed = 0;
};

// Bounds as left, top, width, height (fractional).
struct BrushBounds {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool empty() const { return !(width > 0 && height > 0); }
    raster::PixelRect pixels() const;
};

// A fresh stroke state: the grain offset and stroke colour seed follow from the seed. The grain
// size is that of the grain image a caller passes (none: the procedural texture's 256 × 256).
BrushStrokeState createBrushStrokeState(const ResolvedBrushSettings* settings,
                                        std::optional<raster::PixelRect> grainImageSize,
                                        std::uint32_t seed);

// Appends a point with its arc length, progress and, when the brush needs it, velocity.
void appendBrushPoint(std::vector<StrokePoint>& points, StrokePoint point,
                      const BrushDefinition& definition);

// Everything the stroke can touch, widened by `extraMargin`.
BrushBounds brushStrokeBounds(std::span<const StrokePoint> points,
                              const ResolvedBrushSettings& settings, double extraMargin = 0);

// Whether the engine must redraw the whole stroke on every frame (a live taper).
bool brushNeedsFullRedraw(std::span<const StrokePoint> points,
                          const ResolvedBrushSettings& settings);

// The size and opacity factors of a point (dynamics, range, taper and falloff).
struct DabScale {
    double size = 1;
    double opacity = 1;
};
DabScale dabScaleAt(const ResolvedBrushSettings& settings, const DabPoint& point, bool withTaper);
// The taper's size and opacity factors at a progress.
DabScale taperAt(const ResolvedBrushSettings& settings, double progress);

// The positions where a full render lays its dabs (dab mode), for layout checks.
std::vector<DabPoint> dabPlacements(std::span<const StrokePoint> points,
                                    const ResolvedBrushSettings& settings, bool grainImage);

// How many stamps are stacked at a row position (stamp count and its jitter).
int stampCountAt(const ResolvedBrushSettings& settings, double x, double y);

// The paper-grain erosion of a rectangle of `target` (amount 0..1).
struct PaperGrainRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
void erodePaperGrain(raster::SurfaceView target, PaperGrainRect rect, double amount);

}  // namespace quillmoth::brush
