/*
 * Reads stroke points from JSON and renders a complete stroke onto a new surface. Each JSON entry
 * is checked and clamped before appendBrushPoint receives it together with the list built so far.
 * The renderer then gets the points either in one call or as a series of growing prefixes; in the
 * second case each call needs the state returned by the one before, so the order is fixed.
 * Unusable input ends in a BrushJobError.
 */
#include "quillmoth/brush/brush_job.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::brush {
namespace {

double requiredNumber(const OrderedJson& p, const char* key, std::size_t index) {
    const auto it = p.find(key);
    if (it == p.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
        throw BrushJobError("point " + std::to_string(index) + ": " + key + " must be a number");
    }
    return it->get<double>();
}

// A missing key and an explicit null both mean "not given". A value of the wrong type still throws
// through requiredNumber, so a string is an error and doesn't fall back to a default.
std::optional<double> optionalNumber(const OrderedJson& p, const char* key, std::size_t index) {
    const auto it = p.find(key);
    if (it == p.end() || it->is_null()) return std::nullopt;
    return requiredNumber(p, key, index);
}

std::optional<double> unitOrNone(std::optional<double> value) {
    if (value) return std::clamp(*value, 0.0, 1.0);
    return value;
}

}  // namespace

std::vector<StrokePoint> strokePointsFromJson(const OrderedJson& json,
                                              const BrushDefinition& definition) {
    if (!json.is_array()) throw BrushJobError("points must be a JSON array");
    constexpr std::size_t kMaxPoints = 1'000'000;
    // Checked before the reserve, so an oversized array fails before memory is set aside for its
    // points.
    if (json.size() > kMaxPoints) throw BrushJobError("too many points");
    std::vector<StrokePoint> points;
    points.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const OrderedJson& p = json[i];
        if (!p.is_object()) throw BrushJobError("point " + std::to_string(i) + " is not an object");
        StrokePoint point;
        point.x = requiredNumber(p, "x", i);
        point.y = requiredNumber(p, "y", i);
        // Pressures and tilt beyond 0..1 would size dabs (and their blur) without bound.
        point.pressure = std::clamp(optionalNumber(p, "pressure", i).value_or(1), 0.0, 1.0);
        point.time = optionalNumber(p, "time", i);
        point.opacityPressure = unitOrNone(optionalNumber(p, "opacityPressure", i));
        point.tiltMagnitude = unitOrNone(optionalNumber(p, "tiltMagnitude", i));
        point.velocity = optionalNumber(p, "velocity", i);
        appendBrushPoint(points, point, definition);
    }
    return points;
}

raster::Surface renderBrushStrokeJob(const ResolvedBrushSettings& settings,
                                     const std::vector<StrokePoint>& points,
                                     const BrushStrokeJob& job) {
    if (job.width < 1 || job.height < 1 || job.width > kMaxBrushJobSide ||
        job.height > kMaxBrushJobSide) {
        throw BrushJobError("the surface must be 1 to " + std::to_string(kMaxBrushJobSide) +
                            " pixels on each side");
    }
    raster::Surface surface(job.width, job.height);
    raster::Canvas canvas(surface.view());
    BrushRenderer renderer;
    const BrushImages images{job.stamp ? &*job.stamp : nullptr, job.grain ? &*job.grain : nullptr};
    const std::optional<raster::PixelRect> grainSize =
        job.grain ? std::optional(job.grain->bounds()) : std::nullopt;
    const BrushStrokeState start = createBrushStrokeState(&settings, grainSize, job.seed);
    // Zero or less draws the whole stroke at once, which is the path that applies taper; the
    // increments below are drawn without it.
    if (job.pointsPerFrame <= 0) {
        renderer.renderBrushStroke(&canvas, points, settings, images,
                                   {start.grainOffset, start.strokeColorSeed, start.strokeSeed});
        return surface;
    }
    BrushStrokeState state = start;
    const std::size_t step = static_cast<std::size_t>(job.pointsPerFrame);
    // The first prefix holds two points, the least that forms a segment. With 10 points and a step
    // of 4 the prefixes end at 2, 6 and 10. With fewer than two points the single call returns its
    // state unchanged and draws nothing.
    for (std::size_t end = std::min<std::size_t>(2, points.size()); end <= points.size();) {
        state = renderer.renderBrushIncrement(&canvas, std::span(points).first(end), state,
                                              settings, images);
        // The min below holds end at points.size(), so the loop condition stays true and only this
        // break ends the loop.
        if (end == points.size()) break;
        end = std::min(points.size(), end + step);
    }
    return surface;
}

}  // namespace quillmoth::brush
