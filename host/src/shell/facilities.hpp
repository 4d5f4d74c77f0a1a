#pragma once

#include <string>
#include <vector>

#include "quillmoth/desktop/json.hpp"
#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {

class Shell;

// URL opener: opens an allowed URL in the user's default application; throws CommandError.
void open_url(const std::string& url);
// Opens the folder that holds `path` in the file manager; throws CommandError.
void reveal_item_in_dir(const std::string& path);

// Native dialogs, answered when the user closes them.
void show_save_dialog(Shell& shell, const Json& options, BridgeReply& reply);
void show_open_dialog(Shell& shell, const Json& options, BridgeReply& reply);
void show_message_dialog(Shell& shell, const Json& options, BridgeReply& reply);

// Process control: replaces the running program with a fresh start of itself; throws
// CommandError when that is impossible.
[[noreturn]] void restart_process(const std::vector<std::string>& arguments);

// Self-update. This build has no update channel: a check always reports that there is none.
[[nodiscard]] Json check_for_update();
[[noreturn]] void install_update();

}  // namespace quillmoth::shell
