/*
 * Decides what the main window's scripts may do, using fixed lists compiled into the program. A
 * command name is looked up among the window control commands, and a match then needs a permission
 * from the granted list; an address to open is compared with a short list of prefixes. Both checks
 * return silently when the request is allowed and throw a CommandError when it isn't.
 */
#include "quillmoth/desktop/permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {
namespace {

// The one capability: what the scripts of the window "main" may do.
constexpr std::array kMainWindowPermissions{
    std::string_view{"core:app:default"},
    std::string_view{"core:event:default"},
    std::string_view{"core:window:default"},
    std::string_view{"core:window:allow-close"},
    std::string_view{"core:window:allow-maximize"},
    std::string_view{"core:window:allow-unmaximize"},
    std::string_view{"core:window:allow-toggle-maximize"},
    std::string_view{"core:window:allow-minimize"},
    std::string_view{"core:window:allow-set-decorations"},
    std::string_view{"core:window:allow-start-dragging"},
    std::string_view{"core:window:allow-start-resize-dragging"},
    std::string_view{"dialog:default"},
    std::string_view{"opener:default"},
    std::string_view{"deep-link:default"},
    std::string_view{"process:allow-restart"},
    std::string_view{"updater:default"},
    std::string_view{"desktop-window-controls"},
};

// A command added here becomes subject to the permission check below; other names pass that check
// without a permission lookup.
constexpr std::array kWindowControlCommands{
    std::string_view{"desktop_window_minimize"},
    std::string_view{"desktop_window_toggle_maximize"},
    std::string_view{"desktop_window_toggle_fullscreen"},
    std::string_view{"desktop_window_close"},
};

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // Only `text` is lowered, so `prefix` must already be in lower case.
    return text.size() >= prefix.size() && lower_ascii(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

bool is_permission_granted(std::string_view permission) {
    // Names are compared whole and with case, so granting `core:window:default` doesn't by itself
    // grant `core:window:allow-close`.
    return std::find(kMainWindowPermissions.begin(), kMainWindowPermissions.end(), permission) !=
           kMainWindowPermissions.end();
}

void check_command_permitted(std::string_view name) {
    const bool needs_window_controls =
        std::find(kWindowControlCommands.begin(), kWindowControlCommands.end(), name) !=
        kWindowControlCommands.end();
    // The granted list holds this permission, so the throw is reached only once that entry is
    // removed.
    if (needs_window_controls && !is_permission_granted("desktop-window-controls")) {
        throw CommandError("command " + std::string(name) +
                           " is not allowed for the window main (it needs the permission "
                           "desktop-window-controls)");
    }
}

void check_opener_url(std::string_view url) {
    constexpr std::array kAllowedPrefixes{std::string_view{"mailto:"}, std::string_view{"tel:"},
                                          std::string_view{"http://"},
                                          std::string_view{"https://"}};
    for (const auto prefix : kAllowedPrefixes) {
        if (starts_with_ignoring_case(url, prefix)) return;
    }
    throw CommandError("Not allowed to open " + std::string(url) +
                       ": only mailto:, tel:, http: and https: addresses can be opened");
}

}  // namespace quillmoth::desktop
