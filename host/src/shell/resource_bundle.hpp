#pragma once

#include <span>

namespace quillmoth::shell {

// The compiled resource bundle (user interface assets and host scripts) linked into the program.
[[nodiscard]] std::span<const unsigned char> resource_bundle();

}  // namespace quillmoth::shell
