#pragma once

#include <string>
#include <vector>

#include "quillmoth/desktop/launch_options.hpp"

namespace quillmoth::shell {

// The one window of the program.
struct WindowConfig {
    std::string label = "main";
    std::string title;
    int width = 1440;
    int height = 900;
    int min_width = 960;
    int min_height = 600;
    bool decorations = false;
    bool transparent = true;
    bool resizable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool visible = true;
    bool focus = true;
    double corner_radius = 12.0;
};

// Everything the shell is built from: fixed at build time but for the page's addresses, which
// the environment may override at start.
struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowConfig main_window;
    std::vector<std::string> deep_link_schemes;
    std::string update_endpoint;
    std::string update_public_key;
    // Where the page comes from: the embedded assets, or the development server.
    std::string start_url;
    bool developer_tools = false;
    bool automation = false;
    // The script that gives the page the host marker, invoke and events.
    std::string bridge_script;
    // The script that gives the page the backend and web addresses to use.
    std::string runtime_settings_script;
    // The backend address the page uses (built, or given by the environment).
    std::string backend_url;
};

[[nodiscard]] AppConfig build_app_config(const desktop::LaunchOptions& options);

// Builds the configuration on a thread with an 8 MiB stack, keeping a deep build off a small
// default stack. Stops the process when that is impossible (status 101).
[[nodiscard]] AppConfig build_app_config_on_large_stack(const desktop::LaunchOptions& options);

}  // namespace quillmoth::shell
