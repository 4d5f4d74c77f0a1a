#pragma once

#include <span>
#include <string_view>

namespace quillmoth::desktop {

// Calls the page may make to the shell itself (beyond the native commands), with the permission
// each one needs. Page scripts address them as "shell:" + name.
struct ShellCallInfo {
    std::string_view name;
    std::string_view permission;
};

inline constexpr std::string_view kShellCallPrefix = "shell:";

[[nodiscard]] std::span<const ShellCallInfo> shell_calls();

// Throws CommandError unless the main window's scripts may make the shell call `name`
// (without the "shell:" prefix).
void check_shell_call_permitted(std::string_view name);

// Throws CommandError unless the main window's scripts may run the native command `name`.
void check_command_permitted(std::string_view name);

// The URL opener only takes mailto:, tel:, http:// and https:// addresses; throws CommandError.
void check_opener_url(std::string_view url);

}  // namespace quillmoth::desktop
