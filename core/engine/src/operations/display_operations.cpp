/*
 * Adds two operations on the engine's compositor to the table: one sets which part of the document
 * is shown and at what size, the other reads what uploads and composites have cost. The view
 * change is checked and clamped here before it reaches the display, and a render is requested only
 * after it is taken. Both cope with an engine that has no compositor: the first does nothing, the
 * second answers default times.
 */
#include <algorithm>
#include <cmath>

#include "operation_families.hpp"
#include "quillmoth/brush/viewed_display.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

void addDisplayOperations(OperationList& ops) {
    ops.push_back(
        {"setDisplayView",
         {required("x", "number"), required("y", "number"), required("scale", "number"),
          required("dpr", "number"), required("width", "number"), required("height", "number")},
         "Shows the document at an offset and scale on a display of width x height CSS pixels "
         "at a device pixel ratio, composited again from the layer textures.",
         act([](SketchEngine& e, const Json& a) {
             // Null both when there is no compositor and when it is of another kind.
             auto* display = dynamic_cast<quillmoth::brush::ViewedDisplay*>(e.compositor());
             const auto num = [&a](const char* name) { return a.at(name).get<double>(); };
             const double scale = num("scale");
             const double dpr = num("dpr");
             // Width and height need only be finite, since side lifts zero and negatives to 1; a
             // scale or ratio of zero or less is refused.
             const bool usable = std::isfinite(num("x")) && std::isfinite(num("y")) &&
                                 std::isfinite(num("width")) && std::isfinite(num("height")) &&
                                 std::isfinite(scale) && scale > 0 && std::isfinite(dpr) && dpr > 0;
             if (display == nullptr || !usable) return;
             const auto side = [](double value) {
                 // Clamped before the cast, so a huge side cannot overflow int: 0.4 gives 1 and
                 // 10000 gives 8192.
                 return static_cast<int>(std::clamp(std::round(value), 1.0, 8192.0));
             };
             display->showView({num("x"), num("y"), scale, std::min(dpr, 4.0)}, side(num("width")),
                               side(num("height")));
             e.requestRender();
         }),
         PageCall::positional});
    ops.push_back(
        {"compositorTimes",
         {},
         "What the display's uploads and composites have cost so far.",
         [](SketchEngine& e, const Json&) -> Json {
             const quillmoth::brush::LayerCompositor* compositor = e.compositor();
             const quillmoth::brush::CompositorTimes times =
                 compositor != nullptr ? compositor->times() : quillmoth::brush::CompositorTimes{};
             return {{"uploads", times.uploads},
                     {"uploadMs", times.uploadMs},
                     {"composites", times.composites},
                     {"compositeMs", times.compositeMs}};
         },
         PageCall::positional,
         "{ uploads: number; uploadMs: number; composites: number; compositeMs: number }"});
}

}  // namespace quillmoth::engine::operations
