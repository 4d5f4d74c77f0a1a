// The editor's tool state, which the engine owns: each change is told to the page.
#include <utility>

#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

void SketchEngine::setTool(std::string tool) {
    tool_ = std::move(tool);
    notify(onToolStateChanged);
}

void SketchEngine::setColorRgb(const std::array<int, 3>& rgb) {
    colorRgb_ = rgb;
    notify(onToolStateChanged);
}

void SketchEngine::setBrushSize(double size) {
    brushSize_ = size;
    notify(onToolStateChanged);
}

void SketchEngine::setOpacity(double opacity) {
    opacity_ = opacity;
    notify(onToolStateChanged);
}

void SketchEngine::setHardness(double hardness) {
    hardness_ = hardness;
    notify(onToolStateChanged);
}

void SketchEngine::setBrushId(std::optional<std::string> id) {
    brushId_ = std::move(id);
    notify(onToolStateChanged);
}

void SketchEngine::setToolModes(ToolModes modes) {
    toolModes_ = std::move(modes);
    notify(onToolStateChanged);
}

}  // namespace quillmoth::engine
