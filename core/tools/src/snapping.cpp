/*
 * Shifts a moving box so that its edges or centre line up with the canvas or other elements, and
 * reports the guides to show. Each axis is solved by itself: candidate lines are gathered, the
 * nearest is picked and its offset applied. Alignment uses the rotated bounds with the stroke
 * included, but the shift goes to both original corners equally, which moves those bounds by the
 * same amount and keeps the size.
 */
#include "quillmoth/tools/snapping.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quillmoth::tools {

namespace {

struct Candidate {
    double line = 0;
    GuideSource source = GuideSource::canvas;
};

struct Winner {
    double offset = 0;
    double distance = 0;
    Candidate candidate;
};

// The three edges of the moving box along one axis, in the order alignments are tried.
struct AxisExtent {
    double min = 0;
    double max = 0;
    double center = 0;
};

// Tries every line against all three edges. Only a strictly smaller distance replaces the best, so
// ties go to the earlier candidate, and within one candidate to min, then max, then center. A
// distance of exactly kSnapDistance still snaps.
std::optional<Winner> bestAlignment(const std::vector<Candidate>& candidates, AxisExtent moving) {
    std::optional<Winner> best;
    for (const Candidate& candidate : candidates) {
        for (const double edge : {moving.min, moving.max, moving.center}) {
            const double offset = candidate.line - edge;
            const double distance = std::abs(offset);
            if (!(distance <= kSnapDistance)) continue;
            if (!best || distance < best->distance) best = Winner{offset, distance, candidate};
        }
    }
    return best;
}

std::vector<Candidate> axisCandidates(double size, std::span<const BoxBounds> targets, bool onX) {
    // Canvas lines come first, so they win ties against elements.
    std::vector<Candidate> out{
        {0, GuideSource::canvas}, {size / 2, GuideSource::canvas}, {size, GuideSource::canvas}};
    out.reserve(3 + targets.size() * 3);
    for (const BoxBounds& t : targets) {
        for (const double line : onX ? std::array<double, 3>{t.minX, t.centerX, t.maxX}
                                     : std::array<double, 3>{t.minY, t.centerY, t.maxY}) {
            out.push_back({line, GuideSource::element});
        }
    }
    return out;
}

}  // namespace

// The sign follows the corner order on each axis, so the box grows even when its corners are
// swapped: x from 50 to 10 with an outset of 2 becomes 52 to 8.
TransformBox outsetBox(const TransformBox& box, double outset) {
    TransformBox widened = box;
    const double outX = box.x2 >= box.x1 ? outset : -outset;
    const double outY = box.y2 >= box.y1 ? outset : -outset;
    widened.x1 -= outX;
    widened.x2 += outX;
    widened.y1 -= outY;
    widened.y2 += outY;
    return widened;
}

SnapResult snapMovedBox(const TransformBox& moving, double strokeOutset, double canvasWidth,
                        double canvasHeight, std::span<const BoxBounds> targets) {
    const BoxBounds b = rotatedBounds(outsetBox(moving, strokeOutset));

    const auto onX =
        bestAlignment(axisCandidates(canvasWidth, targets, true), {b.minX, b.maxX, b.centerX});
    const auto onY =
        bestAlignment(axisCandidates(canvasHeight, targets, false), {b.minY, b.maxY, b.centerY});
    const double dx = onX ? onX->offset : 0;
    const double dy = onY ? onY->offset : 0;
    // An exact alignment has offset 0 and ends here like no match, without guides. If the other
    // axis moves, it does get its guide.
    if (dx == 0 && dy == 0) return {moving, {}};

    SnapResult result{moving, {}};
    result.box.x1 += dx;
    result.box.x2 += dx;
    result.box.y1 += dy;
    result.box.y2 += dy;
    if (onX) {
        result.guides.push_back(
            {GuideOrientation::vertical, onX->candidate.line, onX->candidate.source});
    }
    if (onY) {
        result.guides.push_back(
            {GuideOrientation::horizontal, onY->candidate.line, onY->candidate.source});
    }
    return result;
}

SnapResult snapBoxMove(const TransformBox& moving, double strokeOutset, double canvasWidth,
                       double canvasHeight, std::span<const BoxBounds> targets, bool shiftHeld) {
    if (shiftHeld) return {moving, {}};
    return snapMovedBox(moving, strokeOutset, canvasWidth, canvasHeight, targets);
}

std::vector<BoxBounds> collectSnapTargets(std::span<const SnapElement> elements,
                                          std::optional<std::string_view> movingLayerId) {
    std::vector<BoxBounds> targets;
    targets.reserve(elements.size());
    for (const SnapElement& e : elements) {
        switch (e.kind) {
            case SnapElementKind::marquee:
                // A marquee is a target only while a layer is being moved.
                if (movingLayerId) targets.push_back(rotatedBounds(e.box));
                break;
            case SnapElementKind::shape:
                if (e.layerId != movingLayerId) {
                    // Half the stroke lies outside the outline, so a line width of 6 widens the
                    // target by 3, and thin lines by at least 1.
                    targets.push_back(
                        rotatedBounds(outsetBox(e.box, std::max(1.0, e.lineWidth / 2))));
                }
                break;
            case SnapElementKind::text:
                if (e.layerId != movingLayerId) targets.push_back(rotatedBounds(e.box));
                break;
        }
    }
    return targets;
}

}  // namespace quillmoth::tools
