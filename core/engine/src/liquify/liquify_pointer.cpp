/*
 * Turns pointer events into liquify strokes and paces them with the engine's scheduler. A press
 * opens a stroke on the engine and starts the stamp loop, moves only update the loop's position,
 * and frames make it lay stamps through the callbacks given in the constructor. One frame is
 * pending at a time and is requested again while the loop wants more, which lets a glide continue
 * after release. The engine methods at the end forward to this object and announce tool state
 * changes.
 */
#include "quillmoth/engine/liquify_pointer.hpp"

#include <algorithm>
#include <cmath>

#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// A non-finite value keeps the current setting, since std::clamp would let NaN through. With the
// size range of 8 to 240, 300 becomes 240.
double clampedOr(double value, double low, double high, double current) {
    return std::isfinite(value) ? std::clamp(value, low, high) : current;
}

}  // namespace

LiquifyPointer::LiquifyPointer(SketchEngine& engine)
    : engine_(engine),
      loop_([&engine](double x, double y,
                      const tools::LiquifyStamp& stamp) { engine.applyLiquify(x, y, stamp); },
            [&engine] { engine.endLiquifyStroke(); }) {}

// The scheduled callback captures this object, so it must not stay queued once the object is gone.
LiquifyPointer::~LiquifyPointer() {
    cancelFrame();
}

void LiquifyPointer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        engine_.captureLiquifyBaseline();
        return;
    }
    // The loop and its frame stop first, so no stamp can follow the end of the stroke; the stroke
    // is ended before the session that holds its state is cleared.
    stop();
    engine_.endLiquifyStroke();
    engine_.clearLiquifySession();
}

void LiquifyPointer::setSettings(const LiquifySettings& settings) {
    const LiquifySettings& current = loop_.settings();
    LiquifySettings next;
    next.mode = settings.mode;
    next.size = clampedOr(settings.size, 8, 240, current.size);
    next.pressure = clampedOr(settings.pressure, 0, 100, current.pressure);
    next.distortion = clampedOr(settings.distortion, 0, 100, current.distortion);
    next.momentum = clampedOr(settings.momentum, 0, 100, current.momentum);
    loop_.setSettings(next);
}

// The result says whether liquify claims the event, not whether a stroke began: while the mode is
// on, bad coordinates or a refused stroke still return true.
bool LiquifyPointer::down(const PointerInput& event) {
    if (!enabled_) return false;
    if (!std::isfinite(event.x) || !std::isfinite(event.y)) return true;
    if (!engine_.beginLiquifyStroke()) return true;
    const double pressure =
        event.pointerType == "pen" ? strokePressure("pen", event.pressure, 0) : 1.0;
    loop_.press(event.x, event.y, pressure, std::isfinite(event.time) ? event.time : 0);
    requestFrame();
    return true;
}

bool LiquifyPointer::move(const PointerInput& event) {
    if (!loop_.held()) return false;
    // The event is still claimed while a stroke is held, but the last good position stays in
    // force.
    if (event.buttons == 0 || !std::isfinite(event.x) || !std::isfinite(event.y)) return true;
    if (event.pointerType == "pen") {
        const double pressure = strokePressure("pen", event.pressure, loop_.pointerPressure());
        loop_.move(event.x, event.y, &pressure);
    } else {
        loop_.move(event.x, event.y);
    }
    return true;
}

bool LiquifyPointer::up(const PointerInput&) {
    if (!loop_.held()) return false;
    loop_.release();
    // A release with enough momentum leaves a glide that still needs frames; otherwise the stroke
    // is over and the queued frame is dropped.
    if (!loop_.wantsFrames()) cancelFrame();
    return true;
}

void LiquifyPointer::stop() {
    loop_.stop();
    cancelFrame();
}

void LiquifyPointer::requestFrame() {
    if (frame_) return;
    frame_ = engine_.scheduler().requestFrame([this] {
        // Reset before onFrame, or the guard in requestFrame would take this finished frame for a
        // pending one and the loop would stall.
        frame_.reset();
        onFrame();
    });
}

void LiquifyPointer::cancelFrame() {
    if (!frame_) return;
    engine_.scheduler().cancelFrame(*frame_);
    frame_.reset();
}

void LiquifyPointer::onFrame() {
    if (engine_.destroyed() || !loop_.wantsFrames()) return;
    loop_.frame(engine_.scheduler().frameTime());
    // Asked again after the frame, because that frame may have ended the glide.
    if (loop_.wantsFrames()) requestFrame();
}

// ---- the engine's face of liquify mode ----

void SketchEngine::setLiquifyMode(bool on) {
    liquifyPointer_->setEnabled(on);
    notify(EngineEvent::toolStateChanged);
}

bool SketchEngine::liquifyMode() const {
    return liquifyPointer_->enabled();
}

void SketchEngine::setLiquifySettings(const LiquifySettings& settings) {
    liquifyPointer_->setSettings(settings);
    notify(EngineEvent::toolStateChanged);
}

const LiquifySettings& SketchEngine::liquifySettings() const {
    return liquifyPointer_->settings();
}

bool SketchEngine::liquifyRunning() const {
    // Answers false while no pointer object exists.
    return liquifyPointer_ && liquifyPointer_->running();
}

}  // namespace quillmoth::engine
