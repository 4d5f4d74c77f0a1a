#include "quillmoth/desktop/log.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth {

void log_line(std::string_view message) {
    std::string line = "[quillmoth] ";
    line.append(message);
    line.push_back('\n');
    // One write per line so that lines of different threads never interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void throw_errno() {
    throw CommandError(std::error_code(errno, std::system_category()));
}

}  // namespace quillmoth
