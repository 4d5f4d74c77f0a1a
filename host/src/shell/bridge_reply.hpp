#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "quillmoth/desktop/json.hpp"
#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {

// The answer texts the page's bridge understands; safe to build on any thread.
[[nodiscard]] std::string resolved_answer_text(Json value);
[[nodiscard]] std::string rejected_answer_text(const std::string& message);

// The answer to one invoke from the page: resolves its promise with a JSON value or rejects it
// with an error text. Answers exactly once; one dropped unanswered rejects the call.
class BridgeReply {
  public:
    BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context);
    BridgeReply(BridgeReply&&) noexcept = default;
    BridgeReply& operator=(BridgeReply&&) noexcept = default;
    BridgeReply(const BridgeReply&) = delete;
    BridgeReply& operator=(const BridgeReply&) = delete;
    ~BridgeReply();

    void resolve(const Json& value);
    void reject(const std::string& message);
    // Answers with a text made by `answer_text` (on any thread).
    void send_text(const std::string& text);

  private:
    struct ReplyUnref {
        void operator()(WebKitScriptMessageReply* reply) const {
            webkit_script_message_reply_unref(reply);
        }
    };
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
    GObjectPtr<JSCContext> context_;
};

}  // namespace quillmoth::shell
