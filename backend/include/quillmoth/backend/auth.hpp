#pragma once

#include <optional>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kAuthPrefix = "/auth/v1/";

// Answers the authentication service's paths under /auth/v1/ (sign-up, tokens, the user, sign-out,
// the PKCE authorize and consent pages, e-mail confirmation, the admin users of the service
// credential). Answers none for other paths.
std::optional<HttpResponse> answer_auth(const HttpRequest& request, Service& service);

// Creates the `users` row and the account. Shared by sign-up, consent and the admin endpoint.
struct NewAccount {
    std::string email;
    std::string password;  // empty: no password sign-in
    std::string provider = "email";
    bool confirmed = false;
    nlohmann::json user_metadata = nlohmann::json::object();
};
std::string create_account(Service& service, const NewAccount& account);

// Signs the account out everywhere (before it is deleted): its sessions and refresh tokens go, and
// realtime closes the channels opened with them.
void end_every_session(Service& service, const std::string& user_id);

// The account as the authentication service answers it; none when there is no such account.
std::optional<nlohmann::json> account_json(Service& service, const std::string& user_id);

}  // namespace quillmoth::backend
