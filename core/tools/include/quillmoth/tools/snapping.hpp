#pragma once

#include <optional>
#include <span>
#include <string_view>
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

// Snapping as the transform box applies it: Shift held leaves the moved box as it is.
SnapResult snapBoxMove(const TransformBox& moving, double strokeOutset, double canvasWidth,
                       double canvasHeight, std::span<const BoxBounds> targets, bool shiftHeld);

// An element other elements snap onto: a shape layer (its box and line width), a text layer (its
// text bounds) or the floating marquee (its box).
enum class SnapElementKind { shape, text, marquee };
struct SnapElement {
    SnapElementKind kind = SnapElementKind::shape;
    std::string_view layerId;  // empty for the marquee
    TransformBox box;
    double lineWidth = 0;
};

// What a moved element snaps onto: every shape's box widened by half its line width (at least 1)
// and every text's bounds, as rotated bounds, except the element being moved (`movingLayerId`;
// none when the marquee moves), plus the marquee's box when something else moves.
std::vector<BoxBounds> collectSnapTargets(std::span<const SnapElement> elements,
                                          std::optional<std::string_view> movingLayerId);

// A box grown on every side, keeping the order of its corners.
TransformBox outsetBox(const TransformBox& box, double outset);

}  // namespace quillmoth::tools
