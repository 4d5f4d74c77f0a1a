#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmoth/brush/brush_stroke.hpp"

namespace quillmoth::engine {

// One pointer event as the page hands it over: the position already in document pixels, the
// pointer type ("mouse", "pen", "touch"), the raw pressure the platform reported, the button
// that changed (0 primary, 1 middle, 2 secondary, -1 none), the buttons held and the time stamp.
struct PointerInput {
    double x = 0;
    double y = 0;
    std::string pointerType = "mouse";
    std::optional<double> pressure;
    int button = 0;
    int buttons = 1;
    double time = 0;
};

// One coalesced sub-event of a move; the main event's pointer type and time stand in for
// missing ones.
struct PointerSample {
    double x = 0;
    double y = 0;
    std::optional<double> pressure;
    std::optional<double> time;
    std::optional<std::string> pointerType;
};

// The pressure of one event: 1 for anything but a pen; a pen's raw pressure clamped to 0..1 and
// raised to at least 0.05, or, when it reports 0 or nothing, the fallback treated alike.
double strokePressure(std::string_view pointerType, std::optional<double> raw, double fallback);

// The stroke points of a move: its coalesced sub-events (the event itself when there are none),
// each pressure falling back to the one before, starting from the larger of `lastPressure` and
// the main event's own.
std::vector<brush::StrokePoint> movePoints(const PointerInput& event,
                                           std::span<const PointerSample> coalesced,
                                           double lastPressure);

}  // namespace quillmoth::engine
