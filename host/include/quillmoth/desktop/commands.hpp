#pragma once

#include <string_view>
#include <vector>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/arguments.hpp"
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
[[nodiscard]] Json dispatch_command(std::string_view name, Json args, CommandContext& context,
                                    BinaryArguments binary = {});

// Where a command may run: `main` ones touch the window and run on its thread; `any` ones only
// touch files or the network.
enum class CommandThread { main, any };
[[nodiscard]] CommandThread command_thread(std::string_view name);

[[nodiscard]] bool is_command(std::string_view name);
[[nodiscard]] std::vector<std::string_view> command_names();

}  // namespace quillmoth::desktop
