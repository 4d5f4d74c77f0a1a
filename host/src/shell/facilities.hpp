#pragma once

#include <string>
#include <string_view>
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

// Self-update: "updater.check" answers a newer signed release or null; "updater.download",
// "updater.install" and "updater.download_and_install" install it. Answered asynchronously.
void run_updater_call(Shell& shell, std::string_view name, BridgeReply& reply);

}  // namespace quillmoth::shell
