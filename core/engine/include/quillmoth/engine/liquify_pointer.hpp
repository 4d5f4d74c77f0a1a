#pragma once

#include <optional>

#include "quillmoth/engine/frame_scheduler.hpp"
#include "quillmoth/engine/liquify_stamp_loop.hpp"
#include "quillmoth/engine/strokes/pointer_input.hpp"

namespace quillmoth::engine {

class SketchEngine;

// Liquify mode as the pointer sees it: whether it is on, the panel's settings, and the stamp
// loop fed by presses, moves and releases and stepped once per display frame (frames are asked
// for only while a stroke is held or gliding).
class LiquifyPointer {
  public:
    explicit LiquifyPointer(SketchEngine& engine);
    ~LiquifyPointer();
    LiquifyPointer(const LiquifyPointer&) = delete;
    LiquifyPointer& operator=(const LiquifyPointer&) = delete;

    // On: keeps the active layer's baseline. Off: ends a running stroke or glide and forgets the
    // session.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Values outside their ranges are clamped; non-finite ones keep the current value.
    void setSettings(const LiquifySettings& settings);
    const LiquifySettings& settings() const { return loop_.settings(); }

    // Each returns whether liquify took the event.
    bool down(const PointerInput& event);
    bool move(const PointerInput& event);
    bool up(const PointerInput& event);

    // No more stamps or frames; the stroke itself is left to the caller.
    void stop();
    bool running() const { return loop_.wantsFrames(); }

  private:
    void requestFrame();
    void cancelFrame();
    void onFrame();

    SketchEngine& engine_;
    LiquifyStampLoop loop_;
    bool enabled_ = false;
    std::optional<FrameScheduler::FrameId> frame_;
};

}  // namespace quillmoth::engine
