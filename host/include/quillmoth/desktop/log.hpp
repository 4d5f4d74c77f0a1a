#pragma once

#include <string_view>

namespace quillmoth {

// Writes one "[quillmoth] "-prefixed line to standard error.
void log_line(std::string_view message);

}  // namespace quillmoth
