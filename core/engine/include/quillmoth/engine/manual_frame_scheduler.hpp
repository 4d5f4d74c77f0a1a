#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "quillmoth/engine/frame_scheduler.hpp"

namespace quillmoth::engine {

// A scheduler that only runs what it is told to run: tests step it, the command-line tool drains
// it after every operation.
class ManualFrameScheduler final : public FrameScheduler {
  public:
    void runSoon(Task task) override;
    FrameId requestFrame(Task task) override;
    void cancelFrame(FrameId id) override;
    double frameTime() const override { return frameTime_; }

    // Ends the current "script step": runs soon-tasks until none is left (including those that
    // the tasks themselves ask for). Returns how many ran.
    std::size_t runSoonTasks();
    // Presents one display frame: runs the frame tasks asked for before this call (tasks asked
    // for while they run wait for the next frame), then the soon-tasks they left. The frame's time
    // is `time`, else one 60 Hz frame after the last. Returns how many frame tasks ran.
    std::size_t runFrame(std::optional<double> time = std::nullopt);
    // Runs soon-tasks and frames until nothing is pending (bounded, so a task that always asks for
    // another frame cannot hang the caller).
    void drain(std::size_t maxFrames = 64);

    std::size_t pendingSoonTasks() const { return soon_.size(); }
    std::size_t pendingFrameTasks() const { return frames_.size(); }

  private:
    std::deque<Task> soon_;
    std::vector<std::pair<FrameId, Task>> frames_;
    FrameId nextFrameId_ = 1;
    double frameTime_ = 0;
};

}  // namespace quillmoth::engine
