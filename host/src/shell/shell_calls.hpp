#pragma once

#include <string_view>

#include "quillmoth/desktop/json.hpp"
#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {

class Shell;

// Runs a shell call (name without the "shell:" prefix) that the permissions allow. Answers
// through `reply`, at once or later (dialogs); throws CommandError before answering on failure.
void run_shell_call(Shell& shell, std::string_view name, const Json& args, BridgeReply& reply);

}  // namespace quillmoth::shell
