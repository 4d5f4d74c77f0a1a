#pragma once

#include <string_view>

namespace quillmoth::desktop {

// Page scripts address the shell's own calls (beyond the native commands) as "shell:" + name.
inline constexpr std::string_view kShellCallPrefix = "shell:";

// Whether the main window's scripts hold `permission`.
[[nodiscard]] bool is_permission_granted(std::string_view permission);

// Throws CommandError unless the main window's scripts may run the native command `name`.
void check_command_permitted(std::string_view name);

// The URL opener only takes mailto:, tel:, http:// and https:// addresses; throws CommandError.
void check_opener_url(std::string_view url);

}  // namespace quillmoth::desktop
