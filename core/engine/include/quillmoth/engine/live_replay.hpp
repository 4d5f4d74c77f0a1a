// A live session simulated on one machine: several engines on one document, each running its
// own participant's operations, their broadcasts carried by a channel that keeps each sender's
// order but interleaves senders at random (seeded), and at the end a comparison of every
// participant's layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoth::engine {

class SketchEngine;

struct LiveReplayOptions {
    int width = 128;
    int height = 96;
    std::size_t participants = 3;
    std::uint64_t seed = 1;
    std::size_t runs = 1;
    // Shown the first participant's engine at the end of every run (tests look at its layers).
    std::function<void(const SketchEngine&)> inspect;
};

// The most participants and runs one call takes.
inline constexpr std::size_t kMaxLiveParticipants = 16;
inline constexpr std::size_t kMaxLiveRuns = 100'000;

struct LiveRunResult {
    // Every participant's stack (ids, descriptions, pixel bytes) equals the first one's.
    bool identical = true;
    // Pixel positions where some layer holds other bytes than the first participant's (layers
    // matched by stack position), the most of any participant.
    std::size_t differingPixels = 0;
};

// Runs the script `runs` times, each with its own interleaving drawn from `seed`. The script is
// one JSON object per line: a replay operation plus "participant" (0-based). Throws ReplayError
// naming the line for a line that cannot be run, std::invalid_argument for bad options.
std::vector<LiveRunResult> runLiveReplay(std::string_view script, const LiveReplayOptions& options);

// "run N: identical, 0 differing pixels" (or "differs"), one line per run.
std::string liveReplayReport(const std::vector<LiveRunResult>& results);

}  // namespace quillmoth::engine
