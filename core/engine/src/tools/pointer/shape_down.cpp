// A press with the shape tool begins dragging out a shape; the release makes it.
#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

bool shapeDown(SketchEngine& engine, const PointerInput& event) {
    EngineInternals::pointerTools(engine).shapeDrag =
        ShapeCreationDrag{{event.x, event.y}, {event.x, event.y}};
    return true;
}

}  // namespace quillmoth::engine
