#pragma once

#include <webkit2/webkit2.h>

#include "quillmoth/app_data/paths.hpp"
#include "shell/app_config.hpp"

namespace quillmoth::shell {

// The web view of the main window: the embedded assets served under their own secure origin,
// the settings and bridge scripts injected before page scripts, persistent storage in the
// application data folder. Returns a floating reference.
[[nodiscard]] WebKitWebView* create_web_view(const AppConfig& config,
                                             const app_data::PathService& paths);

}  // namespace quillmoth::shell
