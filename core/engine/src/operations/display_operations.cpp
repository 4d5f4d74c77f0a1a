#include "operation_families.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

void addDisplayOperations(OperationList& ops) {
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
