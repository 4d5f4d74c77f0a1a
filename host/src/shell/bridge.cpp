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

// Reads the message on the main thread (the script engine's values live there) without parsing it:
// the envelope text and, beside it, the byte texts of large byte lists.
PendingCall receive(JSCValue* message, BridgeReply reply) {
    PendingCall call{nullptr, {}, std::move(reply)};
    if (!jsc_value_is_array(message)) {
        call.envelope.reset(jsc_value_to_string_as_bytes(message));
        return call;
    }
    const GObjectPtr<JSCValue> length(jsc_value_object_get_property(message, "length"));
    const auto count = static_cast<guint>(std::max(0, jsc_value_to_int32(length.get())));
    for (guint i = 0; i < count; ++i) {
        const GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(message, i));
        GBytesPtr text(jsc_value_to_string_as_bytes(item.get()));
        if (i == 0) {
            call.envelope = std::move(text);
        } else {
            call.byte_texts.push_back(std::move(text));
        }
    }
    return call;
}

gboolean handle_message(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* raw_reply, gpointer data) {
    const auto& state = *static_cast<BridgeState*>(data);
    BridgeReply reply(raw_reply, jsc_value_get_context(message));
    const auto shell = state.shell.lock();
    if (!shell) return TRUE;
    if (!is_application_page(state.web_view, *shell)) {
        reply.reject("invoke is only available to the application's own page");
        return TRUE;
    }
    PendingCall call = receive(message, std::move(reply));
    if (!call.envelope) {
        call.reply.reject("invoke needs a command name");
        return TRUE;
    }
    shell->calls().push(std::move(call));
    return TRUE;
}

}  // namespace

void route_on_main_thread(Shell& shell, BridgeCall call, BridgeReply& reply) {
    if (call.name.rfind(desktop::kShellCallPrefix, 0) == 0) {
        const std::string name = call.name.substr(desktop::kShellCallPrefix.size());
        desktop::check_shell_call_permitted(name);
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
