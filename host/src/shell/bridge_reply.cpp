/*
 * Builds the JSON answer texts, {"ok": value} or {"error": message}, and returns one of them to
 * the page through WebKit. Both resolve and reject end in send_text, which releases the reply
 * handle after the first answer; later answers then do nothing.
 */
#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))) {}

BridgeReply::~BridgeReply() {
    // A reply that was answered or moved from holds no handle, so only a call still open is
    // rejected here.
    if (reply_) reject("the call was dropped without an answer");
}

std::string resolved_answer_text(Json value) {
    Json answer = Json::object();
    answer["ok"] = std::move(value);
    // Text that is not valid UTF-8 (a file system message, say) is replaced, never thrown on.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string rejected_answer_text(const std::string& message) {
    Json answer = Json::object();
    answer["error"] = message;
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void BridgeReply::resolve(const Json& value) {
    send_text(resolved_answer_text(value));
}

void BridgeReply::reject(const std::string& message) {
    send_text(rejected_answer_text(message));
}

void BridgeReply::send_text(const std::string& text) {
    if (!reply_) return;
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
}

}  // namespace quillmoth::shell
