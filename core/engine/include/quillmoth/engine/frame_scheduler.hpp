#pragma once

#include <cstdint>
#include <functional>

namespace quillmoth::engine {

// How the engine asks the platform for time: "run soon" runs a task when the current script step
// has ended (a microtask in the page), "next display frame" runs a task at the next display frame
// (an animation frame in the page). Tests and the command-line tool drive a ManualFrameScheduler
// by hand.
class FrameScheduler {
  public:
    using Task = std::function<void()>;
    using FrameId = std::uint64_t;

    virtual ~FrameScheduler() = default;

    // Runs the task once, after the caller's step has finished; tasks run in the order asked.
    virtual void runSoon(Task task) = 0;
    // Runs the task once at the next display frame; the id cancels it until then.
    virtual FrameId requestFrame(Task task) = 0;
    // Forgets a frame task that has not run yet; unknown or finished ids are ignored.
    virtual void cancelFrame(FrameId id) = 0;
    // The time (ms, the clock of pointer event time stamps) of the display frame being presented
    // or last presented: what animations paced by frames measure their time with.
    virtual double frameTime() const { return 0; }
};

}  // namespace quillmoth::engine
