#include "quillmoth/desktop/permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {
namespace {

constexpr std::array kShellCalls{
    ShellCallInfo{"app.name", "core:app:default"},
    ShellCallInfo{"app.version", "core:app:default"},
    ShellCallInfo{"app.identifier", "core:app:default"},
    ShellCallInfo{"app.shell_version", "core:app:default"},
    ShellCallInfo{"event.emit", "core:event:default"},
    ShellCallInfo{"event.emit_to", "core:event:default"},
    ShellCallInfo{"window.inner_size", "core:window:default"},
    ShellCallInfo{"window.outer_size", "core:window:default"},
    ShellCallInfo{"window.inner_position", "core:window:default"},
    ShellCallInfo{"window.outer_position", "core:window:default"},
    ShellCallInfo{"window.scale_factor", "core:window:default"},
    ShellCallInfo{"window.title", "core:window:default"},
    ShellCallInfo{"window.theme", "core:window:default"},
    ShellCallInfo{"window.is_fullscreen", "core:window:default"},
    ShellCallInfo{"window.is_maximized", "core:window:default"},
    ShellCallInfo{"window.is_minimized", "core:window:default"},
    ShellCallInfo{"window.is_focused", "core:window:default"},
    ShellCallInfo{"window.is_visible", "core:window:default"},
    ShellCallInfo{"window.is_decorated", "core:window:default"},
    ShellCallInfo{"window.is_resizable", "core:window:default"},
    ShellCallInfo{"window.close", "core:window:allow-close"},
    ShellCallInfo{"window.maximize", "core:window:allow-maximize"},
    ShellCallInfo{"window.unmaximize", "core:window:allow-unmaximize"},
    ShellCallInfo{"window.toggle_maximize", "core:window:allow-toggle-maximize"},
    ShellCallInfo{"window.minimize", "core:window:allow-minimize"},
    ShellCallInfo{"window.set_decorations", "core:window:allow-set-decorations"},
    ShellCallInfo{"window.start_dragging", "core:window:allow-start-dragging"},
    ShellCallInfo{"window.start_resize_dragging", "core:window:allow-start-resize-dragging"},
    // Known to the shell but not granted to page scripts.
    ShellCallInfo{"window.set_fullscreen", "core:window:allow-set-fullscreen"},
    ShellCallInfo{"window.set_focus", "core:window:allow-set-focus"},
    ShellCallInfo{"window.set_size", "core:window:allow-set-size"},
    ShellCallInfo{"window.set_position", "core:window:allow-set-position"},
    ShellCallInfo{"window.show", "core:window:allow-show"},
    ShellCallInfo{"window.hide", "core:window:allow-hide"},
    ShellCallInfo{"window.unminimize", "core:window:allow-unminimize"},
    ShellCallInfo{"window.set_title", "core:window:allow-set-title"},
    ShellCallInfo{"window.set_always_on_top", "core:window:allow-set-always-on-top"},
    ShellCallInfo{"window.set_min_size", "core:window:allow-set-min-size"},
    ShellCallInfo{"dialog.message", "dialog:default"},
    ShellCallInfo{"dialog.open", "dialog:default"},
    ShellCallInfo{"dialog.save", "dialog:default"},
    ShellCallInfo{"opener.open_url", "opener:default"},
    ShellCallInfo{"opener.reveal_item_in_dir", "opener:default"},
    ShellCallInfo{"deep_link.get_current", "deep-link:default"},
    ShellCallInfo{"process.restart", "process:allow-restart"},
    ShellCallInfo{"updater.check", "updater:default"},
    ShellCallInfo{"updater.download", "updater:default"},
    ShellCallInfo{"updater.install", "updater:default"},
    ShellCallInfo{"updater.download_and_install", "updater:default"},
};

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

constexpr std::array kWindowControlCommands{
    std::string_view{"desktop_window_minimize"},
    std::string_view{"desktop_window_toggle_maximize"},
    std::string_view{"desktop_window_toggle_fullscreen"},
    std::string_view{"desktop_window_close"},
};

bool is_granted(std::string_view permission) {
    return std::find(kMainWindowPermissions.begin(), kMainWindowPermissions.end(), permission) !=
           kMainWindowPermissions.end();
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lower_ascii(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::span<const ShellCallInfo> shell_calls() {
    return kShellCalls;
}

void check_shell_call_permitted(std::string_view name) {
    const auto found =
        std::find_if(kShellCalls.begin(), kShellCalls.end(),
                     [name](const ShellCallInfo& call) { return call.name == name; });
    if (found == kShellCalls.end()) {
        throw CommandError("shell call " + std::string(name) + " not found");
    }
    if (!is_granted(found->permission)) {
        throw CommandError("shell call " + std::string(name) +
                           " is not allowed for the window main (it needs the permission " +
                           std::string(found->permission) + ")");
    }
}

void check_command_permitted(std::string_view name) {
    const bool needs_window_controls =
        std::find(kWindowControlCommands.begin(), kWindowControlCommands.end(), name) !=
        kWindowControlCommands.end();
    if (needs_window_controls && !is_granted("desktop-window-controls")) {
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
