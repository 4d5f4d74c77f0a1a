#pragma once

#include "shell/app_config.hpp"

namespace quillmoth::shell {

// Registers the program as the handler of its URL schemes with the desktop (a desktop entry in
// the user's applications folder, made the default for x-scheme-handler/<scheme>). Best effort:
// the outcome is ignored.
void register_url_schemes(const AppConfig& config);

}  // namespace quillmoth::shell
