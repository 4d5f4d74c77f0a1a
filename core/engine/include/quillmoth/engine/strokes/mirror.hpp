#pragma once

#include <span>
#include <string>
#include <vector>

#include "quillmoth/brush/brush_stroke.hpp"

namespace quillmoth::engine {

// Mirror drawing: no copies ("none", the default), one copy about the vertical axis through
// `x` ("x") or the horizontal axis through `y` ("y"), or, for any other mode ("circle"), three
// copies turned by 90°, 180° and 270° about (x, y).
struct MirrorState {
    std::string mode = "none";
    double x = 0;
    double y = 0;

    bool on() const { return !mode.empty() && mode != "none"; }
};

// The mirror copies of a point list; other point fields are kept.
std::vector<std::vector<brush::StrokePoint>> mirroredPointSets(
    const MirrorState& mirror, std::span<const brush::StrokePoint> points);

}  // namespace quillmoth::engine
