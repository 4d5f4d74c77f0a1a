/*
 * Serves the authentication routes under kAuthPrefix: sign-up, token grants, the signed-in user's
 * own account, the browser consent flow and user administration. answer_auth hands a request to
 * route_auth, which picks one handler; that handler reads the body leniently, checks it, and works
 * on the auth_* tables. The ways of signing in meet in issue_session, which stores a refresh
 * token's hash and signs the access token. The consent flow takes two requests: consent stores a
 * hashed one-time code, and pkce_grant later trades it for a session. Password checks share the
 * service's throttle, asked before the hash is verified and charged only after a failure.
 */
#include "quillmoth/backend/auth.hpp"

#include <algorithm>
#include <cctype>

#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/consent_page.hpp"
#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/email_address.hpp"
#include "quillmoth/backend/jwt.hpp"
#include "quillmoth/backend/redirect_target.hpp"
#include "quillmoth/backend/table_store.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
using nlohmann::json;
namespace {

// Goes into the token's exp claim and into expires_in and expires_at of the session answer, so the
// three agree.
constexpr std::int64_t kAccessTokenSeconds = 3600;
// Longest age in seconds of a consent code when pkce_grant redeems it.
constexpr std::int64_t kFlowStateSeconds = 300;
// Both limits count bytes, not characters: a letter that takes two bytes in UTF-8 counts twice.
// The numbers are also spelled out in the messages of check_password and consent, which have to
// change along with them.
constexpr std::size_t kMinPasswordLength = 6;
// Longer passwords are turned away before they are hashed, at sign-up as well as at sign-in, so
// the cost of hashing has a bound.
constexpr std::size_t kMaxPasswordLength = 1024;
// In bytes; applies to the name typed on the consent page, which ends up in the account's
// metadata.
constexpr std::size_t kMaxConsentNameLength = 200;
// Wrong passwords: ten for one account, then one every half minute; thirty from one client
// address, then one every ten seconds. An exhausted bucket refuses even the right password, or
// guessing would go on at full speed behind the refusals.
constexpr ThrottleRule kSignInFailuresPerAccount{10, 30};
constexpr ThrottleRule kSignInFailuresPerAddress{30, 10};

// Repeats the code and the text under several field names, so a client finds them whether it reads
// code and msg or the OAuth pair error and error_description.
HttpResponse auth_error(const HttpRequest& request, Status status, std::string_view code,
                        std::string_view message) {
    return json_response(request, status,
                         {{"code", code},
                          {"error_code", code},
                          {"msg", message},
                          {"message", message},
                          {"error", code},
                          {"error_description", message}});
}

std::string lower_ascii(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char holding a non-ASCII byte can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

HttpResponse invalid_email_format(const HttpRequest& request) {
    return auth_error(request, Status::bad_request, "validation_failed",
                      "Unable to validate email address: invalid format");
}

// The internal account that owns published stills: made by the service itself, never signed in.
bool is_internal_identity(const Service& service, const std::string& email) {
    // Compares an optional with a string: when the configured address does not normalize, the
    // result is empty and equals no e-mail, so no account counts as internal. The email passed in
    // must already be normalized, or the same address in another spelling would not match.
    return normalized_email(service.settings.service_account_email) == email;
}

HttpResponse refused_address(const HttpRequest& request, const std::string& email) {
    return auth_error(request, Status::bad_request, "email_address_invalid",
                      "Email address \"" + email + "\" is invalid");
}

// The wording differs from failures_from_address on purpose: both kinds of key live in the same
// throttle, and the prefix keeps an account's bucket apart from an address's.
std::string failures_of_account(const std::string& email) {
    return "sign-in failures of " + email;
}

std::string failures_from_address(const HttpRequest& request) {
    return "sign-in failures from " + header(request, kPeerAddressHeader);
}

// Only asks and spends nothing, so a correct sign-in costs no attempt. Either bucket being empty
// is enough to refuse. An empty email means the address given was not valid; then there is no
// account bucket to ask and only the client address counts.
bool sign_in_throttled(const Service& service, const HttpRequest& request,
                       const std::string& email) {
    return service.throttle->exhausted(failures_from_address(request), kSignInFailuresPerAddress) ||
           (!email.empty() &&
            service.throttle->exhausted(failures_of_account(email), kSignInFailuresPerAccount));
}

// Charges the same buckets that sign_in_throttled asks, with the same rules; the two functions
// must stay in step. A failure with a valid e-mail costs one attempt in each bucket, even when no
// such account exists.
void count_sign_in_failure(const Service& service, const HttpRequest& request,
                           const std::string& email) {
    service.throttle->spend(failures_from_address(request), kSignInFailuresPerAddress);
    if (!email.empty()) {
        service.throttle->spend(failures_of_account(email), kSignInFailuresPerAccount);
    }
}

HttpResponse too_many_requests(const HttpRequest& request) {
    return auth_error(request, Status::too_many_requests, "over_request_rate_limit",
                      "Request rate limit reached");
}

// Checks the password against the account's hash, or against a stand-in hash when there is none,
// so that an unknown address takes as long to refuse as a wrong password.
bool password_matches(const std::optional<json>& account, const std::string& password) {
    // Made once, on the first call, from a random password that is not kept, then reused for the
    // life of the process.
    static const std::string kStandInHash = crypto::hash_password(crypto::random_hex(16));
    // The column is null for accounts created without a password; they take the same path as a
    // missing account.
    const bool has_hash = account && (*account)["encrypted_password"].is_string();
    const bool matches = crypto::verify_password(
        has_hash ? (*account)["encrypted_password"].get<std::string>() : kStandInHash, password);
    return has_hash && matches;
}

// A body that is not JSON, or nests deeper than any request needs, ends the request with 400.
struct UnreadableBody {};

// An empty body reads as an empty object, and so does valid JSON that is not an object, such as an
// array; the handlers then refuse it for its missing fields. Only unreadable JSON throws, and
// answer_auth turns that into the 400 answer.
json parse_body(const HttpRequest& request) {
    if (request.body().empty()) return json::object();
    auto body = brush::readJson(request.body());
    if (!body) throw UnreadableBody{};
    return body->is_object() ? std::move(*body) : json::object();
}

// A missing field and one of the wrong type both come back as an empty string, so callers need a
// single check: a password sent as a number is refused just like no password.
std::string string_field(const json& body, const char* name) {
    const auto found = body.find(name);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The metadata columns hold JSON as text. Null or unreadable text becomes an empty object, so one
// damaged row does not break the answer built from it.
json parse_json_text(const json& value) {
    if (!value.is_string()) return json::object();
    return brush::readJson(value.get<std::string>()).value_or(json::object());
}

// Builds the public form of an account field by field, which keeps columns such as
// encrypted_password and confirmation_token, fetched by SELECT *, out of answers. The row is
// const, so operator[] cannot add a key: every column named here must be present in it.
json user_json_from_row(const json& row) {
    const json confirmed = row["email_confirmed_at"];
    return {{"id", row["id"]},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", row["email"]},
            {"email_confirmed_at", confirmed},
            {"confirmed_at", confirmed},
            {"phone", ""},
            {"last_sign_in_at", row["last_sign_in_at"]},
            {"app_metadata", parse_json_text(row["app_metadata"])},
            {"user_metadata", parse_json_text(row["user_metadata"])},
            {"identities", json::array()},
            {"created_at", row["created_at"]},
            {"updated_at", row["updated_at"]},
            {"is_anonymous", false}};
}

std::optional<json> find_user_row(Service& service, std::string_view column,
                                  const std::string& value) {
    // The column parameter only chooses between two fixed names, and anything but "email" means
    // id. Its text never reaches the SQL, while the value is bound as a parameter.
    const std::string sql = std::string("SELECT * FROM auth_users WHERE ") +
                            (column == "email" ? "email" : "id") + " = :value";
    const Rows rows = service.database.query(sql, {{"value", value}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::string issuer(const Service& service) {
    return service.settings.public_url + "/auth/v1";
}

// Makes a session: an access token for the user and a single-use refresh token.
json issue_session(Service& service, const json& user_row, const std::string& session_id,
                   const std::string& method) {
    // Read once, so iat, exp, the amr timestamp and expires_at are all counted from the same
    // second. The callers run this inside their transaction, together with the rows the new token
    // depends on.
    const std::int64_t now = now_seconds();
    const std::string refresh = crypto::random_hex(24);
    // Only the hash is stored. The token itself exists solely in the answer, so it cannot be
    // looked up again later; refresh_grant finds the row by hashing what the client sends.
    service.database.query(
        "INSERT INTO auth_refresh_tokens (token_hash, session_id, used, created_at) "
        "VALUES (:hash, :sid, 0, :now)",
        {{"hash", crypto::sha256_hex(refresh)}, {"sid", session_id}, {"now", now_iso()}});
    const json user = user_json_from_row(user_row);
    // The claims are a snapshot: metadata changed later by update_user shows up in get_user at
    // once, but in the token only after the next refresh. session_id ties the token to its
    // auth_sessions row, and on a refresh it stays the same while amr says token_refresh.
    const json claims = {{"iss", issuer(service)},
                         {"sub", user_row["id"]},
                         {"aud", "authenticated"},
                         {"exp", now + kAccessTokenSeconds},
                         {"iat", now},
                         {"email", user_row["email"]},
                         {"phone", ""},
                         {"app_metadata", user["app_metadata"]},
                         {"user_metadata", user["user_metadata"]},
                         {"role", "authenticated"},
                         {"aal", "aal1"},
                         {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                         {"session_id", session_id},
                         {"is_anonymous", false}};
    return {{"access_token", jwt::sign(claims, service.secrets.jwt_secret)},
            {"token_type", "bearer"},
            {"expires_in", kAccessTokenSeconds},
            {"expires_at", now + kAccessTokenSeconds},
            {"refresh_token", refresh},
            {"user", user}};
}

// Begins a new session for an account whose identity the caller has already established. The
// session row is inserted before issue_session adds the refresh token that refers to it, and one
// transaction holds both along with the sign-in time.
json start_session(Service& service, const json& user_row, const std::string& method) {
    return service.database.transaction([&] {
        const std::string session_id = crypto::random_uuid();
        const std::string now = now_iso();
        service.database.query(
            "INSERT INTO auth_sessions (id, user_id, method, created_at) VALUES (:id, :uid, :m, "
            ":now)",
            {{"id", session_id}, {"uid", user_row["id"]}, {"m", method}, {"now", now}});
        service.database.query("UPDATE auth_users SET last_sign_in_at = :now WHERE id = :id",
                               {{"now", now}, {"id", user_row["id"]}});
        // The caller's row was read before the update, so the new time is set on a copy; otherwise
        // the answer would show the previous sign-in.
        json row = user_row;
        row["last_sign_in_at"] = now;
        return issue_session(service, row, session_id, method);
    });
}

// Deletes the sessions matching `where` (their refresh tokens go with them) and tells realtime.
void end_sessions(Service& service, const std::string& where, const Params& params) {
    // The where text is pasted into the statement, so it has to be a fixed condition from the code
    // with its values passed in params. RETURNING yields the ids of exactly the rows deleted, with
    // no separate query that could see a different set.
    const Rows ended = service.database.query(
        "DELETE FROM auth_sessions WHERE " + where + " RETURNING id", params);
    std::vector<std::string> ids;
    for (const json& row : ended) ids.push_back(row["id"].get<std::string>());
    service.sessions_ended(ids);
}

// Empty when the password is acceptable, otherwise the finished 422 answer, which callers return
// as it is.
std::optional<HttpResponse> check_password(const HttpRequest& request,
                                           const std::string& password) {
    if (password.size() < kMinPasswordLength) {
        // Built by hand rather than through auth_error, because this answer carries the extra
        // weak_password object with its reasons.
        json body = {{"code", "weak_password"},
                     {"error_code", "weak_password"},
                     {"msg", "Password should be at least 6 characters."},
                     {"message", "Password should be at least 6 characters."},
                     {"weak_password", {{"reasons", json::array({"length"})}}}};
        return json_response(request, Status::unprocessable_entity, body);
    }
    if (password.size() > kMaxPasswordLength) {
        return auth_error(request, Status::unprocessable_entity, "validation_failed",
                          "Password is too long.");
    }
    return std::nullopt;
}

bool allowed_redirect(const Service& service, const std::string& url) {
    return backend::allowed_redirect(url, service.settings.redirect_origins);
}

// Puts the parameter before the fragment, since whatever follows the # is not part of the query.
// For example, "cb?x=1#top" with code=abc splits into "cb?x=1" and "#top" and becomes
// "cb?x=1&code=abc#top"; without a question mark the separator is "?" instead. The value is
// percent-encoded, the key is not, so it must be a plain name.
std::string with_query(const std::string& url, const std::string& key, const std::string& value) {
    const std::size_t hash = url.find('#');
    const std::string base = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    return base + (base.find('?') == std::string::npos ? "?" : "&") + key + "=" +
           percent_encode(value) + fragment;
}

// Answers in one of two shapes: with confirmation turned off the person is signed in at once and
// gets a session; with it turned on they get only the user object, and password_grant refuses them
// until verify has run.
HttpResponse signup(const HttpRequest& request, Service& service) {
    const json body = parse_body(request);
    const auto normal = normalized_email(string_field(body, "email"));
    if (!normal) return invalid_email_format(request);
    const std::string& email = *normal;
    if (is_internal_identity(service, email)) return refused_address(request, email);
    const std::string password = string_field(body, "password");
    if (auto weak = check_password(request, password)) return *weak;
    if (find_user_row(service, "email", email)) {
        return auth_error(request, Status::unprocessable_entity, "user_already_exists",
                          "User already registered");
    }
    // Free-form data supplied by the client. Anything that is not an object is dropped, because
    // update_user later merges into it key by key.
    json metadata = body.value("data", json::object());
    if (!metadata.is_object()) metadata = json::object();
    const std::string user_id = create_account(
        service, {email, password, "email", !service.settings.confirm_email, metadata});
    auto row = find_user_row(service, "id", user_id);
    if (!service.settings.confirm_email)
        return json_response(request, Status::ok, start_session(service, *row, "password"));

    // The confirmation link goes to the log and the local mailbox page instead of an e-mail.
    const std::string token = crypto::random_hex(24);
    // The address may come in the body or in the query string; the query wins when both are given.
    // One that is not allowed is dropped without failing the sign-up.
    std::string redirect = string_field(body, "redirect_to");
    if (const auto query = parse_query(query_of(request))) {
        if (auto r = param(*query, "redirect_to")) redirect = *r;
    }
    if (!redirect.empty() && !allowed_redirect(service, redirect)) redirect.clear();
    // Stored as a hash, as with refresh tokens and consent codes; the link below is the only place
    // that carries the token itself.
    service.database.query(
        "UPDATE auth_users SET confirmation_token = :t, confirmation_redirect = :r WHERE id = :id",
        {{"t", crypto::sha256_hex(token)}, {"r", redirect}, {"id", user_id}});
    const std::string link =
        service.settings.public_url + "/auth/v1/verify?type=signup&token=" + token;
    service.database.query(
        "INSERT INTO auth_mailbox (recipient, subject, link, created_at) VALUES (:to, :s, :l, "
        ":now)",
        {{"to", email}, {"s", "Confirm your signup"}, {"l", link}, {"now", now_iso()}});
    std::fprintf(stderr, "[quillmoth-backend] confirmation link for %s: %s\n", email.c_str(),
                 link.c_str());
    row = find_user_row(service, "id", user_id);
    return json_response(request, Status::ok, user_json_from_row(*row));
}

HttpResponse password_grant(const HttpRequest& request, Service& service) {
    const json body = parse_body(request);
    // An invalid address becomes an empty string instead of an early error, so it goes through the
    // same password check, failure count and message as a wrong password.
    const std::string email = normalized_email(string_field(body, "email")).value_or("");
    const std::string password = string_field(body, "password");
    // Has to come before the password check: an exhausted bucket then answers without the work of
    // verifying a hash.
    if (sign_in_throttled(service, request, email)) return too_many_requests(request);
    // Only password accounts sign in with a password; the internal identity never does.
    auto row = email.empty() || is_internal_identity(service, email)
                   ? std::nullopt
                   : find_user_row(service, "email", email);
    if (row && (*row)["provider"] != "email") row.reset();
    // The length test stands first, so an overlong password is never hashed; it still counts as a
    // failure. When ok is true the row is present, which the lines below depend on.
    const bool ok = password.size() <= kMaxPasswordLength && password_matches(row, password);
    if (!ok) {
        count_sign_in_failure(service, request, email);
        return auth_error(request, Status::bad_request, "invalid_credentials",
                          "Invalid login credentials");
    }
    // Tested only after the password has matched, so the state of an account is told only to
    // someone who knows its password.
    if ((*row)["email_confirmed_at"].is_null()) {
        return auth_error(request, Status::bad_request, "email_not_confirmed",
                          "Email not confirmed");
    }
    return json_response(request, Status::ok, start_session(service, *row, "password"));
}

// Trades a refresh token for a new pair within the same session. The lookup, the used mark and the
// new token share one transaction, so that a token yields at most one successor. The lambda leaves
// its result in session or failure, and the answer is built once the transaction is over.
HttpResponse refresh_grant(const HttpRequest& request, Service& service) {
    const std::string token = string_field(parse_body(request), "refresh_token");
    const std::string hash = crypto::sha256_hex(token);
    std::optional<json> session;
    std::string failure = "refresh_token_not_found";
    service.database.transaction([&] {
        const Rows rows = service.database.query(
            "SELECT t.used, t.session_id, s.user_id FROM auth_refresh_tokens t "
            "JOIN auth_sessions s ON s.id = t.session_id WHERE t.token_hash = :h",
            {{"h", hash}});
        if (rows.empty() || token.empty()) return;
        if (rows.front()["used"] != 0) {
            // A used token shown again means it leaked: end the whole session.
            end_sessions(service, "id = :sid", {{"sid", rows.front()["session_id"]}});
            failure = "refresh_token_already_used";
            return;
        }
        // Marked as used rather than deleted: the row must remain for a second showing of the
        // token to be recognised above.
        service.database.query("UPDATE auth_refresh_tokens SET used = 1 WHERE token_hash = :h",
                               {{"h", hash}});
        const auto user = find_user_row(service, "id", rows.front()["user_id"].get<std::string>());
        // The account is read afresh, so the new token carries its current e-mail and metadata. If
        // the account is gone or is the internal one, session stays empty and the client gets the
        // not-found answer, although its token is already spent.
        if (!user || is_internal_identity(service, (*user)["email"].get<std::string>())) return;
        session = issue_session(service, *user, rows.front()["session_id"].get<std::string>(),
                                "token_refresh");
    });
    if (session) return json_response(request, Status::ok, *session);
    return auth_error(request, Status::bad_request, failure,
                      failure == "refresh_token_already_used"
                          ? "Invalid Refresh Token: Already Used"
                          : "Invalid Refresh Token: Refresh Token Not Found");
}

bool verifier_matches(const std::string& method, const std::string& challenge,
                      const std::string& verifier) {
    // The length range is the one PKCE sets for a code verifier. A plain challenge is the verifier
    // itself; otherwise it is the unpadded base64url text of the verifier's SHA-256 digest.
    if (verifier.size() < 43 || verifier.size() > 128) return false;
    // Every method other than "plain" is treated as S256. That holds because consent stores only
    // the lower-case names "s256" and "plain".
    if (method == "plain") return crypto::equal_constant_time(challenge, verifier);
    return crypto::equal_constant_time(challenge,
                                       crypto::base64url_encode(crypto::sha256(verifier)));
}

// Second half of the consent flow: the client shows the code from its redirect together with the
// verifier behind the challenge it sent at the start. Knowing the code alone is not enough.
HttpResponse pkce_grant(const HttpRequest& request, Service& service) {
    const json body = parse_body(request);
    const std::string code = string_field(body, "auth_code");
    const std::string verifier = string_field(body, "code_verifier");
    if (code.empty() || verifier.empty()) {
        return auth_error(request, Status::bad_request, "validation_failed",
                          "invalid request: both auth code and code verifier should be non-empty");
    }
    std::optional<json> flow;
    service.database.transaction([&] {
        // Codes are single use: the flow state goes whether the verifier matches or not.
        const Rows rows =
            service.database.query("DELETE FROM auth_flow_states WHERE code_hash = :h RETURNING *",
                                   {{"h", crypto::sha256_hex(code)}});
        if (!rows.empty()) flow = rows.front();
    });
    // created_at is a count of seconds here, not ISO text as in the other auth tables, so it can
    // be subtracted directly. A code made at second 1000 still works at 1300 and is refused from
    // 1301 on; its row has been deleted by then in any case.
    if (!flow || now_seconds() - (*flow)["created_at"].get<std::int64_t>() > kFlowStateSeconds) {
        return auth_error(request, Status::not_found, "flow_state_not_found",
                          "invalid flow state, no valid flow state found");
    }
    if (!verifier_matches((*flow)["method"].get<std::string>(),
                          (*flow)["challenge"].get<std::string>(), verifier)) {
        return auth_error(request, Status::bad_request, "bad_code_verifier",
                          "code challenge does not match previously saved code verifier");
    }
    const auto user = find_user_row(service, "id", (*flow)["user_id"].get<std::string>());
    if (!user) {
        return auth_error(request, Status::not_found, "user_not_found", "User not found");
    }
    return json_response(request, Status::ok,
                         start_session(service, *user, (*flow)["provider"].get<std::string>()));
}

// The grant type is read from the query string, not from the body; the body is left to the chosen
// grant, which parses it itself.
HttpResponse token(const HttpRequest& request, Service& service, const QueryParams& query) {
    const std::string grant = param(query, "grant_type").value_or("");
    if (grant == "password") return password_grant(request, service);
    if (grant == "refresh_token") return refresh_grant(request, service);
    if (grant == "pkce") return pkce_grant(request, service);
    return auth_error(request, Status::bad_request, "validation_failed", "unsupported_grant_type");
}

// Gate for the routes that act on the caller's own account: gives either the caller or a finished
// 403 answer. Code session_not_found is passed on as it is, and every other reason is reported as
// bad_jwt with its own message.
std::variant<Caller, HttpResponse> signed_in(const HttpRequest& request, Service& service) {
    auto caller = identify_bearer(request, service);
    if (auto* refused = std::get_if<CallerRefused>(&caller)) {
        const bool missing = refused->code == "session_not_found";
        return auth_error(request, missing ? Status::forbidden : Status::forbidden,
                          missing ? "session_not_found" : "bad_jwt", refused->message);
    }
    return std::get<Caller>(caller);
}

HttpResponse get_user(const HttpRequest& request, Service& service) {
    auto caller = signed_in(request, service);
    if (auto* refused = std::get_if<HttpResponse>(&caller)) return std::move(*refused);
    // Read from the database rather than from the token's claims, so changes made since the token
    // was issued are visible. The account can be missing even though the token was accepted.
    const auto user = account_json(service, std::get<Caller>(caller).user_id);
    if (!user)
        return auth_error(request, Status::forbidden, "user_not_found",
                          "User from sub claim in JWT does not exist");
    return json_response(request, Status::ok, *user);
}

// Applies whichever of data and password the body contains and leaves the other untouched. The
// answer is read back at the end, so it shows the stored state.
HttpResponse update_user(const HttpRequest& request, Service& service) {
    auto caller = signed_in(request, service);
    if (auto* refused = std::get_if<HttpResponse>(&caller)) return std::move(*refused);
    const std::string& user_id = std::get<Caller>(caller).user_id;
    const json body = parse_body(request);
    const auto row = find_user_row(service, "id", user_id);
    if (!row) return auth_error(request, Status::forbidden, "user_not_found", "User not found");
    if (body.contains("data")) {
        if (!body["data"].is_object()) {
            return auth_error(request, Status::bad_request, "validation_failed",
                              "data must be an object");
        }
        // Merges one level deep: null removes a key, anything else replaces its whole value.
        // Stored {"a":1,"b":2} with {"a":null,"c":3} gives {"b":2,"c":3}. A nested object is
        // replaced, not merged.
        json metadata = parse_json_text((*row)["user_metadata"]);
        for (const auto& [key, value] : body["data"].items()) {
            if (value.is_null())
                metadata.erase(key);
            else
                metadata[key] = value;
        }
        service.database.query(
            "UPDATE auth_users SET user_metadata = :m, updated_at = :now WHERE id = :id",
            {{"m", metadata.dump()}, {"now", now_iso()}, {"id", user_id}});
    }
    if (body.contains("password")) {
        // A password that is not a string reads as empty here and is refused as too short, instead
        // of being stored.
        const std::string password = string_field(body, "password");
        if (auto weak = check_password(request, password)) return *weak;
        service.database.query(
            "UPDATE auth_users SET encrypted_password = :p, updated_at = :now WHERE id = :id",
            {{"p", crypto::hash_password(password)}, {"now", now_iso()}, {"id", user_id}});
        // Whoever knew the old password is signed out everywhere but here.
        end_sessions(service, "user_id = :uid AND id <> :sid",
                     {{"uid", user_id}, {"sid", std::get<Caller>(caller).session_id}});
    }
    return json_response(request, Status::ok, *account_json(service, user_id));
}

// The scope "local" ends this session, "others" ends all but this one, and anything else,
// including an unknown word, is treated as "global" and ends them all.
HttpResponse logout(const HttpRequest& request, Service& service, const QueryParams& query) {
    auto caller = signed_in(request, service);
    if (auto* refused = std::get_if<HttpResponse>(&caller)) return std::move(*refused);
    const Caller& who = std::get<Caller>(caller);
    const std::string scope = param(query, "scope").value_or("global");
    if (scope == "local") {
        end_sessions(service, "id = :sid", {{"sid", who.session_id}});
    } else if (scope == "others") {
        end_sessions(service, "user_id = :uid AND id <> :sid",
                     {{"uid", who.user_id}, {"sid", who.session_id}});
    } else {
        end_every_session(service, who.user_id);
    }
    return HttpResponse{Status::no_content, request.version()};
}

// Opens the consent flow by checking the link and showing the form; it writes nothing to the
// database. Errors appear as a page here and are not sent on to redirect_to, which may be the very
// thing that was refused.
HttpResponse authorize(const HttpRequest& request, Service& service, const QueryParams& query) {
    // The method is lower-cased because clients write it as "S256", while the checks and the
    // stored flow state use "s256".
    const ConsentRequest consent{param(query, "provider").value_or(""),
                                 param(query, "redirect_to").value_or(""),
                                 param(query, "code_challenge").value_or(""),
                                 lower_ascii(param(query, "code_challenge_method").value_or(""))};
    if (consent.provider != "google") {
        return html_response(request, Status::bad_request,
                             consent_error_page("Unsupported provider: provider is not enabled"));
    }
    if (!allowed_redirect(service, consent.redirect_to)) {
        return html_response(
            request, Status::bad_request,
            consent_error_page("This sign-in link returns to an address that is not allowed."));
    }
    if (consent.code_challenge.empty() ||
        (consent.code_challenge_method != "s256" && consent.code_challenge_method != "plain")) {
        return html_response(request, Status::bad_request,
                             consent_error_page("This sign-in link has no valid code challenge."));
    }
    return html_response(request, Status::ok, consent_page(consent));
}

// The local stand-in for Google's own sign-in: the person proves who they are with the password
// of their stand-in Google identity, made on first use. It never signs in to a password account
// of the same address, nor as the internal identity.
HttpResponse consent(const HttpRequest& request, Service& service) {
    const auto form = parse_query(request.body());
    if (!form)
        return html_response(request, Status::bad_request,
                             consent_error_page("The form could not be read."));
    const std::string redirect = param(*form, "redirect_to").value_or("");
    const std::string challenge = param(*form, "code_challenge").value_or("");
    const std::string method = lower_ascii(param(*form, "code_challenge_method").value_or(""));
    std::string name = param(*form, "name").value_or("");
    const auto email = normalized_email(param(*form, "email").value_or(""));
    const std::string password = param(*form, "password").value_or("");
    // Repeats the checks of authorize, because these values now come from the posted form and may
    // differ from the ones checked there. The challenge also gets a length limit, since it is
    // about to be stored.
    if (!allowed_redirect(service, redirect) || challenge.empty() || challenge.size() > 256 ||
        (method != "s256" && method != "plain")) {
        return html_response(request, Status::bad_request,
                             consent_error_page("This sign-in request is not valid."));
    }
    if (!email || name.size() > kMaxConsentNameLength) {
        return html_response(request, Status::bad_request,
                             consent_error_page("Choose a name and a valid e-mail address."));
    }
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength) {
        return html_response(request, Status::bad_request,
                             consent_error_page("The password must have 6 to 1024 characters."));
    }
    if (sign_in_throttled(service, request, *email)) {
        return html_response(
            request, Status::too_many_requests,
            consent_error_page("Too many attempts. Wait a minute, then try again."));
    }
    auto user = is_internal_identity(service, *email) ? std::nullopt
                                                      : find_user_row(service, "email", *email);
    const bool new_identity = !user && !is_internal_identity(service, *email);
    if (new_identity) {
        // Without a name, the part of the address before the @ is used.
        if (name.empty()) name = email->substr(0, email->find('@'));
        // provider_id is cut from the hash of the address, so the same address gives the same id
        // each time.
        const json metadata = {{"full_name", name},
                               {"name", name},
                               {"email", *email},
                               {"email_verified", true},
                               {"provider_id", crypto::sha256_hex(*email).substr(0, 21)}};
        // The account is created as confirmed, so no confirmation link is involved; its first
        // password is the one just typed.
        create_account(service, {*email, password, "google", true, metadata});
        user = find_user_row(service, "email", *email);
    } else {
        // A password account with the same address is dropped here and ends in the same refusal as
        // a wrong password.
        if (user && (*user)["provider"] != "google") user.reset();
        if (!password_matches(user, password)) {
            count_sign_in_failure(service, request, *email);
            return html_response(
                request, Status::bad_request,
                consent_error_page("The e-mail address or the password is not right."));
        }
    }
    // From here on user is set: either it was just created, or password_matches returned true,
    // which it does only for an existing account. The code travels in the redirect while the table
    // keeps its hash, together with the challenge that pkce_grant will test.
    const std::string code = crypto::random_uuid();
    service.database.query(
        "INSERT INTO auth_flow_states (code_hash, user_id, challenge, method, provider, "
        "created_at) "
        "VALUES (:h, :uid, :c, :m, 'google', :now)",
        {{"h", crypto::sha256_hex(code)},
         {"uid", (*user)["id"]},
         {"c", challenge},
         {"m", method},
         {"now", now_seconds()}});
    return redirect_response(request, with_query(redirect, "code", code));
}

HttpResponse verify(const HttpRequest& request, Service& service, const QueryParams& query) {
    const std::string token = param(query, "token").value_or("");
    // A single UPDATE both checks the token and uses it up: setting confirmation_token to NULL
    // means a second visit to the link matches no row and gets the not-found page. An empty token
    // skips the database altogether.
    const Rows rows =
        token.empty()
            ? Rows{}
            : service.database.query(
                  "UPDATE auth_users SET email_confirmed_at = :now, confirmation_token = NULL "
                  "WHERE confirmation_token = :t RETURNING confirmation_redirect",
                  {{"now", now_iso()}, {"t", crypto::sha256_hex(token)}});
    if (rows.empty()) {
        return html_response(request, Status::not_found,
                             consent_error_page("Email link is invalid or has expired"));
    }
    const json redirect = rows.front()["confirmation_redirect"];
    // Checked once more at the time of use, so a redirect stored at sign-up is followed only if
    // its origin is still among the configured ones. Otherwise a plain confirmation page is shown.
    if (redirect.is_string() && allowed_redirect(service, redirect.get<std::string>())) {
        return redirect_response(request, redirect.get<std::string>());
    }
    return html_response(request, Status::ok, confirmed_page());
}

// Pending confirmation links let whoever reads them confirm an address: the mailbox answers the
// service credential only, unless local development opened it.
HttpResponse mailbox(const HttpRequest& request, Service& service) {
    // With open_mailbox set, nothing is asked of the caller. Otherwise both a refused caller and
    // an ordinary signed-in user get the same 401.
    if (!service.settings.open_mailbox) {
        const auto caller = identify_caller(request, service);
        if (!std::holds_alternative<Caller>(caller) || !std::get<Caller>(caller).is_service()) {
            return auth_error(request, Status::unauthorized, "no_authorization",
                              "The mailbox needs the service credential");
        }
    }
    // Newest first and limited to 50, so older links drop off the page but stay in the table.
    const Rows rows = service.database.query(
        "SELECT recipient, subject, link, created_at FROM auth_mailbox ORDER BY id DESC LIMIT 50");
    std::vector<MailboxEntry> entries;
    for (const json& row : rows) {
        entries.push_back({row["recipient"], row["subject"], row["link"], row["created_at"]});
    }
    return html_response(request, Status::ok, mailbox_page(entries));
}

// Lists, creates, reads and deletes accounts for holders of the service credential. The rest
// argument is what follows "admin/users" in the path: empty for the collection, "/ID" for a single
// account.
HttpResponse admin_users(const HttpRequest& request, Service& service, std::string_view rest,
                         const QueryParams& query) {
    auto caller = identify_caller(request, service);
    if (!std::holds_alternative<Caller>(caller) || !std::get<Caller>(caller).is_service()) {
        return auth_error(request, Status::forbidden, "not_admin", "User not allowed");
    }
    if (rest.empty() && request.method() == http::verb::get) {
        // Reads a positive number from the query. Missing text, or text with anything after the
        // digits, gives the fallback; the result is then clamped to 1..max. For per_page, "12x"
        // gives 50, "5000" gives 1000 and "-3" gives 1. The end pointer stays null when the text
        // is empty, hence the test before it is dereferenced.
        const auto number = [&](const char* name, long fallback, long max) {
            const std::string text = param(query, name).value_or("");
            char* end = nullptr;
            const long value = text.empty() ? fallback : std::strtol(text.c_str(), &end, 10);
            return std::clamp(end && *end ? fallback : value, 1L, max);
        };
        const long page = number("page", 1, 1000000);
        const long per_page = number("per_page", 50, 1000);
        const std::string filter = lower_ascii(param(query, "filter").value_or(""));
        // Pages count from 1: page 3 with 50 per page skips 100 rows. At both upper limits the
        // offset is 999,999,000, which still fits a 32-bit long.
        const Params params = {
            {"filter", "%" + filter + "%"}, {"limit", per_page}, {"offset", (page - 1) * per_page}};
        const Rows rows = service.database.query(
            "SELECT * FROM auth_users WHERE email LIKE :filter ESCAPE '\\' "
            "ORDER BY created_at, id LIMIT :limit OFFSET :offset",
            params);
        // Counts every match, not just this page, so a client can work out how many pages there
        // are. The condition must stay the same as in the query above, or the total would describe
        // another list.
        const Rows total = service.database.query(
            "SELECT count(*) AS n FROM auth_users WHERE email LIKE :filter ESCAPE '\\'", params);
        json users = json::array();
        for (const json& row : rows) users.push_back(user_json_from_row(row));
        const std::int64_t count = total.front()["n"].get<std::int64_t>();
        HttpResponse response = json_response(
            request, Status::ok, {{"users", users}, {"aud", "authenticated"}, {"total", count}});
        response.set("x-total-count", std::to_string(count));
        return response;
    }
    if (rest.empty() && request.method() == http::verb::post) {
        const json body = parse_body(request);
        const auto normal = normalized_email(string_field(body, "email"));
        if (!normal) return invalid_email_format(request);
        const std::string& email = *normal;
        const std::string password = string_field(body, "password");
        // Here a password is optional. Without one the account is stored with a null hash, and
        // password_matches refuses it until a password is set.
        if (!password.empty()) {
            if (auto weak = check_password(request, password)) return *weak;
        }
        if (find_user_row(service, "email", email)) {
            return auth_error(request, Status::unprocessable_entity, "email_exists",
                              "A user with this email address has already been registered");
        }
        json metadata = body.value("user_metadata", json::object());
        if (!metadata.is_object()) metadata = json::object();
        const std::string id = create_account(
            service,
            {email, password, "email", body.value("email_confirm", false) == true, metadata});
        return json_response(request, Status::ok, *account_json(service, id));
    }
    const std::string id(rest.substr(rest.front() == '/' ? 1 : 0));
    if (request.method() == http::verb::get) {
        if (auto user = account_json(service, id)) return json_response(request, Status::ok, *user);
        return auth_error(request, Status::not_found, "user_not_found", "User not found");
    }
    if (request.method() == http::verb::delete_) {
        // Read before the deletion, as the answer returns the account that was removed.
        const auto user = account_json(service, id);
        if (!user)
            return auth_error(request, Status::not_found, "user_not_found", "User not found");
        // Goes first, while the session rows are certain to be there: end_sessions learns from
        // them which ids to report as ended.
        end_every_session(service, id);
        service.database.query("DELETE FROM auth_users WHERE id = :id", {{"id", id}});
        return json_response(request, Status::ok, *user);
    }
    return auth_error(request, Status::method_not_allowed, "method_not_allowed",
                      "Method not allowed");
}

// Tells a client what to expect: mailer_autoconfirm is the inverse of confirm_email, the same
// setting that decides whether signup returns a session straight away.
HttpResponse settings(const HttpRequest& request, const Service& service) {
    return json_response(request, Status::ok,
                         {{"external", {{"email", true}, {"google", true}}},
                          {"disable_signup", false},
                          {"mailer_autoconfirm", !service.settings.confirm_email}});
}

}  // namespace

// Creates the login row, the matching users row and the change notice for it, and returns the new
// id. It does not validate: the caller must pass a normalized address, must have checked that it
// is free, and must have applied the password limits.
std::string create_account(Service& service, const NewAccount& account) {
    const std::string id = crypto::random_uuid();
    const std::string now = now_iso();
    const json app_metadata = {{"provider", account.provider},
                               {"providers", json::array({account.provider})}};
    // Hashed before commit_changes begins, so this deliberately slow step does not run inside it.
    // An empty password gives no hash and is stored as null.
    const std::string password_hash =
        account.password.empty() ? std::string() : crypto::hash_password(account.password);
    commit_changes(service, [&](std::vector<RowChange>& changes) {
        service.database.query(
            "INSERT INTO auth_users (id, email, encrypted_password, email_confirmed_at, provider, "
            "user_metadata, app_metadata, created_at, updated_at) VALUES (:id, :email, :pw, "
            ":confirmed, :provider, :um, :am, :now, :now)",
            {{"id", id},
             {"email", account.email},
             {"pw", password_hash.empty() ? json() : json(password_hash)},
             {"confirmed", account.confirmed ? json(now) : json()},
             {"provider", account.provider},
             {"um", account.user_metadata.dump()},
             {"am", app_metadata.dump()},
             {"now", now}});
        // Should a users row with this id exist already, it takes over the new times instead of
        // making the insert fail, so both tables carry the same created_at.
        service.database.query(
            "INSERT INTO users (id, created_at, updated_at) VALUES (:id, :now, :now) "
            "ON CONFLICT (id) DO UPDATE SET created_at = excluded.created_at, "
            "updated_at = excluded.updated_at",
            {{"id", id}, {"now", now}});
        // Describes the users row to whoever receives changes; the final null stands in the place
        // of an old row, as an insert has none. The auth_users row is not announced.
        changes.push_back({"users",
                           "INSERT",
                           {{"id", id},
                            {"display_name", nullptr},
                            {"avatar_url", nullptr},
                            {"avatar_key", nullptr},
                            {"created_at", now},
                            {"updated_at", now}},
                           nullptr});
    });
    return id;
}

// Used by a global logout and before an account is deleted; unlike the password change in
// update_user, it spares no session.
void end_every_session(Service& service, const std::string& user_id) {
    end_sessions(service, "user_id = :uid", {{"uid", user_id}});
}

std::optional<json> account_json(Service& service, const std::string& user_id) {
    const auto row = find_user_row(service, "id", user_id);
    if (!row) return std::nullopt;
    return user_json_from_row(*row);
}

// Returns nothing for a path outside the prefix, leaving the request to other handlers. Under the
// prefix there is always an answer: a known route with the wrong method falls through to the 404
// at the end.
static std::optional<HttpResponse> route_auth(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    if (path.rfind(kAuthPrefix, 0) != 0) return std::nullopt;
    const std::string_view route = path.substr(kAuthPrefix.size());
    const auto query = parse_query(query_of(request));
    if (!query) {
        return auth_error(request, Status::bad_request, "validation_failed",
                          "Malformed query string");
    }
    const auto method = request.method();
    const bool post = method == http::verb::post;
    // HEAD requests run the same handlers as GET.
    const bool get = method == http::verb::get || method == http::verb::head;
    // These routes are matched before the key check below. Browsers open authorize, its form and
    // verify without the client library's key, while mailbox and admin/users test the credential
    // themselves.
    if (route == "authorize" && get) return authorize(request, service, *query);
    if (route == "authorize/consent" && post) return consent(request, service);
    if (route == "verify" && get) return verify(request, service, *query);
    if (route == "mailbox" && get) return mailbox(request, service);
    if (route.rfind("admin/users", 0) == 0) {
        // 11 is the length of "admin/users", so "admin/users/42" passes on "/42".
        return admin_users(request, service, route.substr(11), *query);
    }

    // The client library's calls carry the publishable key.
    auto caller = identify_caller(request, service);
    // Only a missing or unknown key stops the request here. Other refusals, such as one about the
    // user's token, are let through: signup and token need no signed-in user, and the routes that
    // do need one call signed_in.
    if (auto* refused = std::get_if<CallerRefused>(&caller);
        refused && (refused->code == "no_api_key" || refused->code == "invalid_api_key")) {
        return auth_error(request, Status::unauthorized, refused->code, refused->message);
    }
    // Wrapped in a lambda so that each of these routes can return directly and the header below is
    // still added in one place.
    HttpResponse response = [&]() -> HttpResponse {
        if (route == "signup" && post) return signup(request, service);
        if (route == "token" && post) return token(request, service, *query);
        if (route == "user" && get) return get_user(request, service);
        if (route == "user" && method == http::verb::put) return update_user(request, service);
        if (route == "logout" && post) return logout(request, service, *query);
        if (route == "settings" && get) return settings(request, service);
        return auth_error(request, Status::not_found, "not_found", "Not found");
    }();
    // Tells the client library to read error codes from the `code` field.
    response.set("x-supabase-api-version", "2024-01-01");
    return response;
}

// Entry point for the auth routes. Catches only the exception thrown by parse_body; anything else
// goes on to the caller.
std::optional<HttpResponse> answer_auth(const HttpRequest& request, Service& service) {
    try {
        return route_auth(request, service);
    } catch (const UnreadableBody&) {
        HttpResponse response = auth_error(request, Status::bad_request, "bad_json",
                                           "Could not parse request body as JSON");
        // Set again here because the exception skipped the line in route_auth that adds it.
        response.set("x-supabase-api-version", "2024-01-01");
        return response;
    }
}

}  // namespace quillmoth::backend
