#pragma once

#include <string>

namespace quillmoth::cli {

// The whole file at `path`, or standard input for "-". Throws std::runtime_error
// "cannot read PATH".
std::string readInput(const std::string& path);

}  // namespace quillmoth::cli
