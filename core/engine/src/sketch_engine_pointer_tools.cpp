// The facade of the clipboard, snapping and pen-path operations.
#include <utility>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/clipboard.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/engine/tools/snap_targets.hpp"

namespace quillmoth::engine {

// Forwards clipboard, snapping and pen-path calls to free functions that receive this engine as
// their first argument. The engine:: qualifier is needed because the bare name inside a member
// would find the member itself.
void SketchEngine::copySelection() {
    engine::copySelection(*this);
}
void SketchEngine::pasteSelection(double x, double y) {
    engine::pasteSelection(*this, x, y);
}
void SketchEngine::duplicateSelection() {
    engine::duplicateSelection(*this);
}
tools::SnapResult SketchEngine::snapMove(const tools::TransformBox& box,
                                         std::optional<std::string_view> movingLayerId,
                                         bool shiftHeld) {
    return engine::snapMove(*this, box, movingLayerId, shiftHeld);
}
void SketchEngine::setPenPathMode(bool on) {
    engine::setPenPathMode(*this, on);
    // Raised after the call so listeners see the new mode, and raised even if the mode was already
    // set.
    notify(EngineEvent::toolStateChanged);
}
void SketchEngine::finishPenPath() {
    engine::finishPenPath(*this);
}
void SketchEngine::penPathDoubleClick() {
    engine::penPathDoubleClick(*this);
}
void SketchEngine::requestTextEdit(TextEditRequest request) {
    // Stored before the notification so a listener can read it; an earlier request is overwritten.
    textEditRequest_ = std::move(request);
    notify(EngineEvent::textEditRequested);
}

}  // namespace quillmoth::engine
