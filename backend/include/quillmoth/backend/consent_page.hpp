#pragma once

#include <string>
#include <vector>

namespace quillmoth::backend {

struct ConsentRequest {
    std::string provider;
    std::string redirect_to;
    std::string code_challenge;
    std::string code_challenge_method;
};

struct MailboxEntry {
    std::string recipient;
    std::string subject;
    std::string link;
    std::string created_at;
};

// The local stand-in for Google's sign-in page: a name, an e-mail address and the password of
// that address's stand-in Google identity. It lists no accounts.
std::string consent_page(const ConsentRequest& request);
std::string consent_error_page(const std::string& message);
std::string confirmed_page();
// The messages the backend would have sent by e-mail, newest first.
std::string mailbox_page(const std::vector<MailboxEntry>& entries);

}  // namespace quillmoth::backend
