#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// Who sends a request: nobody in particular (the publishable key alone), a signed-in user (a
// valid access token of a live session), or the service credential.
struct Caller {
    enum class Role { Anon, User, Service };
    Role role = Role::Anon;
    std::string user_id;
    std::string session_id;
    nlohmann::json claims;

    bool is_service() const { return role == Role::Service; }
    bool is_user() const { return role == Role::User; }
};

struct CallerRefused {
    Status status;
    std::string code;  // machine-readable reason: "no_api_key", "bad_jwt", "jwt_expired", ...
    std::string message;
};

// Checks `apikey` (the publishable key or the service credential) and the bearer token.
std::variant<Caller, CallerRefused> identify_caller(const HttpRequest& request,
                                                    const Service& service);

// Reads the bearer token alone (the web API takes no apikey): a user's live session or nothing.
std::variant<Caller, CallerRefused> identify_bearer(const HttpRequest& request,
                                                    const Service& service);

}  // namespace quillmoth::backend
