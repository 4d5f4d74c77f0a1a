/*
 * Works out who is behind an HTTP request and returns either a Caller or a CallerRefused with a
 * status, code and message. identify_caller first demands a known API key, then lets the bearer
 * token decide the role, while identify_bearer looks at the token alone. Both end in
 * user_from_token when the token has to be a user's JWT, which needs a valid signature check and a
 * live session row. Refusals are returned as values, so callers must inspect the variant.
 */
#include "quillmoth/backend/caller.hpp"

#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/jwt.hpp"

namespace quillmoth::backend {
namespace {

// Accepts just the two spellings "Bearer " and "bearer ". Anything else, including the prefix with
// nothing after it, gives an empty string, which callers treat as no token.
std::string bearer_token(const HttpRequest& request) {
    const std::string value = header(request, "authorization");
    constexpr std::string_view kPrefix = "Bearer ";
    if (value.size() > kPrefix.size() && (value.compare(0, kPrefix.size(), kPrefix) == 0 ||
                                          value.compare(0, kPrefix.size(), "bearer ") == 0)) {
        return value.substr(kPrefix.size());
    }
    return {};
}

std::variant<Caller, CallerRefused> user_from_token(const std::string& token,
                                                    const Service& service) {
    auto verified = jwt::verify(token, service.secrets.jwt_secret, now_seconds());
    if (const auto* invalid = std::get_if<jwt::Invalid>(&verified)) {
        return CallerRefused{Status::unauthorized, invalid->expired ? "jwt_expired" : "bad_jwt",
                             invalid->message};
    }
    auto& claims = std::get<nlohmann::json>(verified);
    // A missing claim becomes JSON null here, so the is_string tests below turn it into a refusal.
    const auto sub = claims.value("sub", nlohmann::json());
    const auto sid = claims.value("session_id", nlohmann::json());
    if (!sub.is_string() || !sid.is_string() || claims.value("role", "") != "authenticated") {
        return CallerRefused{Status::unauthorized, "bad_jwt", "invalid JWT: missing claims"};
    }
    // A signed-out or deleted session stops working at once, not only when its token expires.
    const Rows live = service.database.query(
        "SELECT 1 AS ok FROM auth_sessions WHERE id = :sid AND user_id = :uid",
        {{"sid", sid}, {"uid", sub}});
    if (live.empty()) {
        return CallerRefused{Status::unauthorized, "session_not_found",
                             "Session from session_id claim in JWT does not exist"};
    }
    return Caller{Caller::Role::User, sub.get<std::string>(), sid.get<std::string>(), claims};
}

}  // namespace

std::variant<Caller, CallerRefused> identify_caller(const HttpRequest& request,
                                                    const Service& service) {
    const std::string key = header(request, "apikey");
    if (key.empty()) {
        return CallerRefused{Status::unauthorized, "no_api_key", "No API key found in request"};
    }
    const bool service_key = crypto::equal_constant_time(key, service.secrets.service_key);
    if (!service_key && !crypto::equal_constant_time(key, service.settings.publishable_key)) {
        return CallerRefused{Status::unauthorized, "invalid_api_key", "Invalid API key"};
    }
    const std::string token = bearer_token(request);
    // Without a separate token the API key alone sets the role; clients may also send the same key
    // in both headers.
    if (token.empty() || crypto::equal_constant_time(token, key)) {
        return service_key ? Caller{Caller::Role::Service, {}, {}, {}} : Caller{};
    }
    // From here the token outranks the API key: a publishable key with the service key as bearer
    // yields Service, and a service key with a user's JWT yields that User.
    if (crypto::equal_constant_time(token, service.secrets.service_key)) {
        return Caller{Caller::Role::Service, {}, {}, {}};
    }
    if (crypto::equal_constant_time(token, service.settings.publishable_key)) return Caller{};
    return user_from_token(token, service);
}

std::variant<Caller, CallerRefused> identify_bearer(const HttpRequest& request,
                                                    const Service& service) {
    const std::string token = bearer_token(request);
    if (token.empty()) return CallerRefused{Status::unauthorized, "no_token", "Not signed in"};
    return user_from_token(token, service);
}

}  // namespace quillmoth::backend
