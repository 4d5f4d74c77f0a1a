#pragma once

#include <optional>
#include <string_view>

#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

// What the operations the engine hosts (tools, strokes, fill, liquify) and its tests reach of the
// engine's insides; the page and the command line never do.
class EngineInternals {
  public:
    static LayerRecord* mutableLayer(SketchEngine& engine, std::string_view id) {
        return engine.mutableLayer(id);
    }
    // The stack before a vector layer edit that is recorded later as one step.
    static std::optional<StackCapture>& pendingVectorBase(SketchEngine& engine) {
        return engine.pendingVectorBase_;
    }
    static std::optional<StackCapture>& pendingLiquifyBase(SketchEngine& engine) {
        return engine.pendingLiquifyBase_;
    }
    // While on, pushes only report the change (a remote live event is being applied).
    static void setApplyingRemote(SketchEngine& engine, bool on) { engine.setApplyingRemote(on); }
};

}  // namespace quillmoth::engine
