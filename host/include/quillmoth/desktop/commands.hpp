#pragma once

#include <string_view>
#include <vector>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/json.hpp"
#include "quillmoth/desktop/window_control.hpp"

namespace quillmoth::desktop {

struct CommandContext {
    const app_data::PathService& paths;
    MainWindowLookup& windows;
};

// Runs one native command to completion and answers its JSON result. Throws CommandError with the
// text the caller receives: argument errors name the key and the command; an unknown name is
// rejected with "command NAME not found".
[[nodiscard]] Json dispatch_command(std::string_view name, const Json& args,
                                    CommandContext& context);

[[nodiscard]] bool is_command(std::string_view name);
[[nodiscard]] std::vector<std::string_view> command_names();

}  // namespace quillmoth::desktop
