// The editor's tool state, which the engine owns: each change is told to the page.
#include <utility>

#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

// The new value is in place before the page is told, so a listener that reads the state back sees
// it. No setter here compares with the old value: setting the same tool twice notifies twice.
void SketchEngine::setTool(std::string tool) {
    tool_ = std::move(tool);
    notify(EngineEvent::toolStateChanged);
}

void SketchEngine::setColorRgb(const std::array<int, 3>& rgb) {
    colorRgb_ = rgb;
    notify(EngineEvent::toolStateChanged);
}

void SketchEngine::setBrushSize(double size) {
    brushSize_ = size;
    notify(EngineEvent::toolStateChanged);
}

void SketchEngine::setOpacity(double opacity) {
    opacity_ = opacity;
    notify(EngineEvent::toolStateChanged);
}

void SketchEngine::setHardness(double hardness) {
    hardness_ = hardness;
    notify(EngineEvent::toolStateChanged);
}

// An empty optional is stored like any other value and leaves the engine with no brush id.
void SketchEngine::setBrushId(std::optional<std::string> id) {
    brushId_ = std::move(id);
    notify(EngineEvent::toolStateChanged);
}

void SketchEngine::setToolModes(ToolModes modes) {
    toolModes_ = std::move(modes);
    notify(EngineEvent::toolStateChanged);
}

}  // namespace quillmoth::engine
