#pragma once

#include <span>
#include <string>
#include <string_view>

// quillmoth-cli live-replay: a live session of several engines simulated on one machine.
namespace quillmoth::cli {

// Runs it with the arguments after its name; reports its own failures on standard error and
// returns the exit status.
int runLiveReplayCommand(std::span<const std::string_view> args);
std::string liveReplayUsage();

}  // namespace quillmoth::cli
