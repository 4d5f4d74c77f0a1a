#pragma once

#include <span>
#include <vector>

#include "quillmoth/tools/box_geometry.hpp"

namespace quillmoth::tools {

// Moves closer than this (document pixels) snap onto a line.
inline constexpr double kSnapDistance = 10;

enum class GuideOrientation { vertical, horizontal };
enum class GuideSource { canvas, element };

// A line a moved box was snapped onto, drawn across the whole canvas.
struct SnapGuide {
    GuideOrientation orientation = GuideOrientation::vertical;
    double position = 0;
    GuideSource source = GuideSource::canvas;
    friend bool operator==(const SnapGuide&, const SnapGuide&) = default;
};

struct SnapResult {
    TransformBox box;
    std::vector<SnapGuide> guides;
};

// Snaps a moved box onto the canvas edges and centre lines and onto the other elements' edges
// and centres. `strokeOutset` widens the moving box on every side first (half a shape's line
// width). On each axis the closest alignment within kSnapDistance wins, the earlier candidate on
// a tie (canvas lines first, then the targets in order, each as min, centre, max; the moving
// box's min, max, centre).
SnapResult snapMovedBox(const TransformBox& moving, double strokeOutset, double canvasWidth,
                        double canvasHeight, std::span<const BoxBounds> targets);

}  // namespace quillmoth::tools
