// Every press first settles what a previous gesture left selected.
#include "../../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {

void toolsBeforeDown(SketchEngine& engine) {
    // The select tool moves a shape only if it was selected before this press.
    EngineInternals::pointerTools(engine).shapeSelectedAtPress = engine.selectedShapeLayerId();
    if (engine.selectedShapeLayerId()) engine.commitShapeSelection();
    if (engine.marquee()) commitMarquee(engine);
}

}  // namespace quillmoth::engine
