#pragma once

#include <string_view>

#include "quillmoth/desktop/json.hpp"
#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {

class Shell;

// Throws CommandError unless `name` (without the "shell:" prefix) is a shell call the main
// window's scripts may make.
void check_shell_call_permitted(std::string_view name);

// Runs a shell call (name without the "shell:" prefix) when the permissions allow it. Answers
// through `reply`, at once or later (dialogs, updates); throws CommandError before answering on
// failure.
void run_shell_call(Shell& shell, std::string_view name, const Json& args, BridgeReply& reply);

}  // namespace quillmoth::shell
