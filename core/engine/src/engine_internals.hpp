#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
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
    static void notify(const SketchEngine& engine, EngineEvent event) { engine.notify(event); }

    // The selection, tool and clipboard state the tools change.
    static std::optional<std::string>& selectedTextLayerId(SketchEngine& engine) {
        return engine.selectedTextLayerId_;
    }
    static std::optional<std::string>& selectedShapeLayerId(SketchEngine& engine) {
        return engine.selectedShapeLayerId_;
    }
    static std::optional<FloatingMarquee>& marquee(SketchEngine& engine) { return engine.marquee_; }
    static std::optional<DrawingSelection>& drawingSelection(SketchEngine& engine) {
        return engine.drawingSelection_;
    }
    static PointerToolState& pointerTools(SketchEngine& engine) { return engine.pointerTools_; }
    static std::optional<ClipboardEntry>& clipboard(SketchEngine& engine) {
        return engine.clipboard_;
    }

    // What remote brush strokes draw with, by brush id.
    static const std::map<std::string, brush::BrushDefinition>& collabBrushes(
        const SketchEngine& engine) {
        return engine.collabBrushes_;
    }
    static const std::map<std::string, std::shared_ptr<const raster::Surface>>& collabBrushImages(
        const SketchEngine& engine) {
        return engine.collabBrushImages_;
    }
};

}  // namespace quillmoth::engine
