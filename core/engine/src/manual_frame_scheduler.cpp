/*
 * Queues tasks and frame callbacks and runs them only when the caller says so, keeping its own
 * frame time, so that no real clock or event loop is involved.
 */
#include "quillmoth/engine/manual_frame_scheduler.hpp"

#include <algorithm>

namespace quillmoth::engine {

void ManualFrameScheduler::runSoon(Task task) {
    soon_.push_back(std::move(task));
}

FrameScheduler::FrameId ManualFrameScheduler::requestFrame(Task task) {
    const FrameId id = nextFrameId_++;
    frames_.emplace_back(id, std::move(task));
    return id;
}

void ManualFrameScheduler::cancelFrame(FrameId id) {
    frames_.erase(std::remove_if(frames_.begin(), frames_.end(),
                                 [id](const auto& frame) { return frame.first == id; }),
                  frames_.end());
}

std::size_t ManualFrameScheduler::runSoonTasks() {
    std::size_t ran = 0;
    while (!soon_.empty()) {
        Task task = std::move(soon_.front());
        // Taken out before it runs, so a task may queue more; those run in this same loop.
        soon_.pop_front();
        task();
        ++ran;
    }
    return ran;
}

namespace {

constexpr double kFrameInterval = 1000.0 / 60;

}  // namespace

std::size_t ManualFrameScheduler::runFrame(std::optional<double> time) {
    frameTime_ = time ? *time : frameTime_ + kFrameInterval;
    // Emptying the list first puts a frame requested by a callback into the next run, not this
    // one.
    auto due = std::exchange(frames_, {});
    for (auto& frame : due) frame.second();
    runSoonTasks();
    return due.size();
}

void ManualFrameScheduler::drain(std::size_t maxFrames) {
    runSoonTasks();
    for (std::size_t i = 0; i < maxFrames && !frames_.empty(); ++i) runFrame();
}

}  // namespace quillmoth::engine
