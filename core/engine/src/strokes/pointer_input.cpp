/*
 * Turns pointer events into stroke points with a usable pressure. movePoints takes the coalesced
 * samples, or the event itself if there are none, and strokePressure fills gaps from the pressure
 * before.
 */
#include "quillmoth/engine/strokes/pointer_input.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::engine {

namespace {

constexpr double kLowestPenPressure = 0.05;

double unitOrZero(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 0;
    return std::clamp(*value, 0.0, 1.0);
}

}  // namespace

// Anything but a pen gets 1. A pen reading of 0.02 becomes 0.05; a missing, zero or non-finite one
// takes the fallback, so 0.4 stays 0.4.
double strokePressure(std::string_view pointerType, std::optional<double> raw, double fallback) {
    if (pointerType != "pen") return 1;
    const double value = unitOrZero(raw);
    if (value > 0) return std::max(kLowestPenPressure, value);
    return std::max(kLowestPenPressure, unitOrZero(fallback));
}

std::vector<brush::StrokePoint> movePoints(const PointerInput& event,
                                           std::span<const PointerSample> coalesced,
                                           double lastPressure) {
    const PointerSample self{event.x, event.y, event.pressure, event.time, event.pointerType};
    const std::span<const PointerSample> samples =
        coalesced.empty() ? std::span<const PointerSample>(&self, 1) : coalesced;
    // The fallback for a first sample without pressure: the higher of the last pressure and the
    // event's own.
    double carried =
        std::max(lastPressure, strokePressure(event.pointerType, event.pressure, lastPressure));
    std::vector<brush::StrokePoint> points;
    points.reserve(samples.size());
    for (const PointerSample& sample : samples) {
        const std::string& type = sample.pointerType ? *sample.pointerType : event.pointerType;
        // Each result is the fallback for the next sample, so a gap repeats the pressure before
        // it.
        carried = strokePressure(type, sample.pressure, carried);
        brush::StrokePoint point;
        point.x = sample.x;
        point.y = sample.y;
        point.pressure = carried;
        point.time = sample.time ? *sample.time : event.time;
        points.push_back(point);
    }
    return points;
}

}  // namespace quillmoth::engine
