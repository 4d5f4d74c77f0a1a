#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))) {}

BridgeReply::~BridgeReply() {
    if (reply_) reject("the call was dropped without an answer");
}

void BridgeReply::resolve(const Json& value) {
    Json answer = Json::object();
    answer["ok"] = value;
    send(answer);
}

void BridgeReply::reject(const std::string& message) {
    Json answer = Json::object();
    answer["error"] = message;
    send(answer);
}

void BridgeReply::send(const Json& answer) {
    if (!reply_) return;
    // Text that is not valid UTF-8 (a file system message, say) is replaced, never thrown on.
    const std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
}

}  // namespace quillmoth::shell
