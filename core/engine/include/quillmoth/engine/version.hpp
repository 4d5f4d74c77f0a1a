#pragma once

#include <string_view>

namespace quillmoth::engine {

// The program's version, compiled in from the settings of the build.
std::string_view core_version();

}  // namespace quillmoth::engine
