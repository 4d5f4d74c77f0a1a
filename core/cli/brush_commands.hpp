#pragma once

#include <span>
#include <string>
#include <string_view>

// The brush engine's commands of quillmoth-cli: brush-preview and brush-stroke.
namespace quillmoth::cli {

bool isBrushCommand(std::string_view name);
// Runs one of them with the arguments after its name; reports its own failures on standard
// error and returns the exit status.
int runBrushCommand(std::string_view name, std::span<const std::string_view> args);
std::string brushCommandsUsage();

}  // namespace quillmoth::cli
