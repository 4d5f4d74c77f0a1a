// Which tool function takes which pointer hook, in the order the dispatcher asks them.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/tools/css_color.hpp"

namespace quillmoth::engine {

void installToolPointerHooks(SketchEngine& engine) {
    PointerHooks& hooks = engine.pointerHooks;
    hooks.beforeDown = [&engine] { toolsBeforeDown(engine); };
    hooks.penPathDown = [&engine](const PointerInput& e) { return penPathDown(engine, e); };
    hooks.selectDown = [&engine](const PointerInput& e) { return selectDown(engine, e); };
    hooks.textDown = [&engine](const PointerInput& e) { return textDown(engine, e); };
    hooks.shapeDown = [&engine](const PointerInput& e) { return shapeDown(engine, e); };
    // A held liquify stroke plugs into the same move and release hooks: whichever was installed
    // first keeps its turn after these tools decline.
    hooks.move = [&engine, other = std::move(hooks.move)](
                     const PointerInput& e, std::span<const PointerSample> coalesced) {
        return toolsMove(engine, e, coalesced) || (other && other(e, coalesced));
    };
    hooks.up = [&engine, other = std::move(hooks.up)](const PointerInput& e) {
        return toolsUp(engine, e) || (other && other(e));
    };
}

std::string toolRecordColor(const SketchEngine& engine) {
    const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return tools::format_css_rgb({channel(engine.colorRgb()[0]), channel(engine.colorRgb()[1]),
                                  channel(engine.colorRgb()[2])});
}

}  // namespace quillmoth::engine
