/*
 * Carries invoke messages from the web page into the shell. A message is queued on the shell's
 * calls only if the page showing has the same origin as the start URL; otherwise its promise is
 * rejected. Once a main-thread call's turn comes, route_on_main_thread answers it through the
 * shell's own calls or the command dispatcher. The signal handler holds the shell weakly, so it
 * does not keep the shell alive.
 */
#include "shell/bridge.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/commands.hpp"
#include "quillmoth/desktop/json.hpp"
#include "quillmoth/desktop/permissions.hpp"
#include "shell/bridge_call.hpp"
#include "shell/bridge_reply.hpp"
#include "shell/command_queue.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"
#include "shell/shell_calls.hpp"

namespace quillmoth::shell {
namespace {

constexpr const char* kHandlerName = "quillmoth";

struct BridgeState {
    WebKitWebView* web_view;
    std::weak_ptr<Shell> shell;
};

std::string origin_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return url;
    const auto path_start = url.find('/', scheme_end + 3);
    return path_start == std::string::npos ? url : url.substr(0, path_start);
}

// Messages from any other page (after a navigation away from the application) are refused.
bool is_application_page(WebKitWebView* web_view, const Shell& shell) {
    const char* uri = webkit_web_view_get_uri(web_view);
    if (uri == nullptr) return false;
    return origin_of(uri) == origin_of(shell.config().start_url);
}

gboolean handle_message(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* raw_reply, gpointer data) {
    const auto& state = *static_cast<BridgeState*>(data);
    // Built before the checks so that each way out answers: when the shell is gone, the early
    // return drops this reply and its destructor rejects the promise.
    BridgeReply reply(raw_reply, jsc_value_get_context(message));
    const auto shell = state.shell.lock();
    if (!shell) return TRUE;
    if (!is_application_page(state.web_view, *shell)) {
        reply.reject("invoke is only available to the application's own page");
        return TRUE;
    }
    shell->calls().push(
        PendingCall{GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(message))), std::move(reply)});
    return TRUE;
}

}  // namespace

void route_on_main_thread(Shell& shell, BridgeCall call, BridgeReply& reply) {
    // rfind from position 0 can match only at the start, so this is a prefix test. The shell call
    // gets the reply by reference and may move it away to answer later.
    if (call.name.rfind(desktop::kShellCallPrefix, 0) == 0) {
        const std::string name = call.name.substr(desktop::kShellCallPrefix.size());
        run_shell_call(shell, name, call.args, reply);
        return;
    }
    if (desktop::is_command(call.name)) desktop::check_command_permitted(call.name);
    reply.resolve(shell.run_command(call.name, std::move(call.args), std::move(call.binary)));
}

void attach_bridge(WebKitWebView* web_view, std::weak_ptr<Shell> shell) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    // The signal connection takes over the state on release, and the notify below frees it when
    // the connection goes.
    auto state = std::make_unique<BridgeState>(BridgeState{web_view, std::move(shell)});
    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(handle_message), state.release(),
        [](gpointer data, GClosure*) {
            std::unique_ptr<BridgeState>(static_cast<BridgeState*>(data));
        },
        static_cast<GConnectFlags>(0));
}

}  // namespace quillmoth::shell
