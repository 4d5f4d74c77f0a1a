#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace quillmoth::shell {

class Shell;
class BridgeReply;
struct BridgeCall;

// Runs a call that belongs to the main thread (window commands, "shell:" calls); throws
// CommandError before answering on failure.
void route_on_main_thread(Shell& shell, BridgeCall call, BridgeReply& reply);

// Connects the page's invoke calls to the shell: native commands run through the one command
// dispatcher, "shell:" calls through the shell's own table, each subject to the window's
// permissions. Only the application's own page may call.
void attach_bridge(WebKitWebView* web_view, std::weak_ptr<Shell> shell);

}  // namespace quillmoth::shell
