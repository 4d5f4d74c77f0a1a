#pragma once

// One brush stroke drawn from plain data onto a transparent surface with fixed seeds: what the
// command line, the WebAssembly binding and their agreement tests run.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::brush {

class BrushJobError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Points from a JSON array of {x, y, pressure, time} (optional opacityPressure,
// tiltMagnitude, velocity), each taken in with appendBrushPoint. Throws BrushJobError on
// anything else.
std::vector<StrokePoint> strokePointsFromJson(const OrderedJson& json,
                                              const BrushDefinition& definition);

struct BrushStrokeJob {
    int width = 0;
    int height = 0;
    std::uint32_t seed = 1;
    // 0: one full render; otherwise frames of this many new points drawn incrementally, as the
    // editor does while the pen moves (no final full redraw).
    int pointsPerFrame = 0;
    std::optional<raster::Surface> stamp;
    std::optional<raster::Surface> grain;
};

// Largest surface side the job accepts.
inline constexpr int kMaxBrushJobSide = 8192;

raster::Surface renderBrushStrokeJob(const ResolvedBrushSettings& settings,
                                     const std::vector<StrokePoint>& points,
                                     const BrushStrokeJob& job);

}  // namespace quillmoth::brush
