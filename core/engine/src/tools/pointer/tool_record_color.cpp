// The active tool colour as the records of shapes and paths write it.
#include <algorithm>
#include <cstdint>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/tools/css_color.hpp"

namespace quillmoth::engine {

std::string toolRecordColor(const SketchEngine& engine) {
    const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return tools::format_css_rgb({channel(engine.colorRgb()[0]), channel(engine.colorRgb()[1]),
                                  channel(engine.colorRgb()[2])});
}

}  // namespace quillmoth::engine
