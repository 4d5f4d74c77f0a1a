/*
 * Works out the extra strokes that a mirror setting adds to a drawn one. The result leaves out the
 * original points: it is empty with the mirror off, one set for "x" or "y", and three turned sets
 * for any other mode.
 */
#include "quillmoth/engine/strokes/mirror.hpp"

namespace quillmoth::engine {

namespace {

template <class Map>
std::vector<brush::StrokePoint> mapped(std::span<const brush::StrokePoint> points, Map map) {
    // Whole points are copied, so pressure and time carry over and the map changes the position
    // alone.
    std::vector<brush::StrokePoint> out(points.begin(), points.end());
    for (auto& p : out) map(p);
    return out;
}

}  // namespace

std::vector<std::vector<brush::StrokePoint>> mirroredPointSets(
    const MirrorState& mirror, std::span<const brush::StrokePoint> points) {
    std::vector<std::vector<brush::StrokePoint>> sets;
    if (!mirror.on()) return sets;
    const double cx = mirror.x;
    const double cy = mirror.y;
    if (mirror.mode == "x") {
        sets.push_back(mapped(points, [cx](brush::StrokePoint& p) { p.x = 2 * cx - p.x; }));
        return sets;
    }
    if (mirror.mode == "y") {
        sets.push_back(mapped(points, [cy](brush::StrokePoint& p) { p.y = 2 * cy - p.y; }));
        return sets;
    }
    // Quarter turns are exact: (dx, dy) → (−dy, dx), (−dx, −dy), (dy, −dx).
    const auto turn = [&](int quarters) {
        // With the centre at (100, 100), the point (110, 100) goes to (100, 110), (90, 100) and
        // (100, 90).
        return mapped(points, [cx, cy, quarters](brush::StrokePoint& p) {
            const double dx = p.x - cx;
            const double dy = p.y - cy;
            const double nx = quarters == 1 ? -dy : quarters == 2 ? -dx : dy;
            const double ny = quarters == 1 ? dx : quarters == 2 ? -dy : -dx;
            p.x = cx + nx;
            p.y = cy + ny;
        });
    };
    sets.push_back(turn(1));
    sets.push_back(turn(2));
    sets.push_back(turn(3));
    return sets;
}

}  // namespace quillmoth::engine
