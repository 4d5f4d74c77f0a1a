#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmoth {

// A failure whose message is exactly the text the caller receives (the rejection value of an
// invoke, or the standard-error line of a headless call).
class CommandError : public std::runtime_error {
  public:
    explicit CommandError(const std::string& message) : std::runtime_error(message) {}
    explicit CommandError(const std::error_code& code) : std::runtime_error(code.message()) {}
};

// Throws the operating system's text for the current errno.
[[noreturn]] void throw_errno();

}  // namespace quillmoth
