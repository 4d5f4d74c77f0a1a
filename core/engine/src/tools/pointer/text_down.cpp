// A press with the text tool makes a text layer there and asks the page for its editor.
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"

namespace quillmoth::engine {

bool textDown(SketchEngine& engine, const PointerInput& event) {
    const std::string id = engine.createTextLayer(event.x, event.y, engine.toolModes().textBold,
                                                  engine.toolModes().textItalic);
    engine.requestTextEdit({id, true});
    return true;
}

}  // namespace quillmoth::engine
