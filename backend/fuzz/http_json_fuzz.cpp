// libFuzzer target: every JSON body the HTTP interface reads (sign-up, the token grants, the
// user's data, the admin users, table inserts and updates, the web API), answered by the real
// routing against a scratch database. Any bytes must get an answer; an internal error is a finding.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillmoth/backend/auth.hpp"
#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/http_routes.hpp"
#include "quillmoth/backend/jwt.hpp"

namespace {
namespace qb = quillmoth::backend;
namespace http = boost::beast::http;

// One request the fuzzer can make. `as` decides which credentials `Fixture::send` attaches; the
// body comes from the fuzz input.
struct Endpoint {
    http::verb method;
    std::string_view target;
    enum class As { Anonymous, User, Service } as;
};

// An entry's position is part of the input format, since the first input byte modulo the array
// size selects it. Reordering or adding entries makes saved inputs reach other endpoints.
constexpr std::array<Endpoint, 16> kEndpoints = {{
    {http::verb::post, "/auth/v1/signup", Endpoint::As::Anonymous},
    {http::verb::post, "/auth/v1/token?grant_type=password", Endpoint::As::Anonymous},
    {http::verb::post, "/auth/v1/token?grant_type=refresh_token", Endpoint::As::Anonymous},
    {http::verb::post, "/auth/v1/token?grant_type=pkce", Endpoint::As::Anonymous},
    {http::verb::put, "/auth/v1/user", Endpoint::As::User},
    {http::verb::post, "/auth/v1/admin/users", Endpoint::As::Service},
    {http::verb::post, "/rest/v1/user_brushes", Endpoint::As::User},
    {http::verb::patch, "/rest/v1/user_brushes?name=neq.x", Endpoint::As::User},
    {http::verb::post, "/rest/v1/sketches", Endpoint::As::User},
    {http::verb::patch, "/rest/v1/users?display_name=neq.x", Endpoint::As::User},
    {http::verb::post, "/rest/v1/sketch_public_links", Endpoint::As::User},
    {http::verb::post, "/api/desktop/account", Endpoint::As::User},
    {http::verb::post, "/api/desktop/support", Endpoint::As::User},
    {http::verb::post, "/api/desktop/inbox", Endpoint::As::User},
    {http::verb::post, "/api/desktop/live-session", Endpoint::As::User},
    {http::verb::post, "/api/desktop/share-still", Endpoint::As::User},
}};

// The process id keeps fuzzers running side by side out of each other's database. Removing the
// folder first clears what an ended process with the same id left behind.
std::filesystem::path fresh_folder() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-fuzz-http-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// One scratch backend for the whole run, with one signed-in user.
class Fixture {
  public:
    Fixture()
        : dir_(fresh_folder()),
          database_(dir_),
          service_{database_, {"fuzz-jwt-secret", "fuzz-service-key"}, {}, {}} {
        // `send` presents this same key as `apikey` for callers other than the service.
        service_.settings.publishable_key = "fuzz-publishable-key";
        service_.settings.public_url = "http://127.0.0.1:1";
        service_.settings.data_dir = dir_;
        // The empty password gives this account no password sign-in, so its requests rely on the
        // token made below.
        const std::string user =
            qb::create_account(service_, {"fuzz@example.com", "", "email", true});
        // The token's `session_id` claim must name a live session, so this row has to use the same
        // id and user.
        database_.query(
            "INSERT INTO auth_sessions (id, user_id, method, created_at) VALUES "
            "('fuzz-session', :uid, 'password', :now)",
            {{"uid", user}, {"now", qb::now_iso()}});
        // Signed with the service's own secret, and valid for a year so that a long run does not
        // outlast it.
        token_ = qb::jwt::sign({{"sub", user},
                                {"session_id", "fuzz-session"},
                                {"role", "authenticated"},
                                {"aud", "authenticated"},
                                {"exp", qb::now_seconds() + 365 * 24 * 3600}},
                               service_.secrets.jwt_secret);
    }
    // The `error_code` overload keeps a failed removal from throwing out of the destructor.
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // An anonymous endpoint gets the publishable key and no `authorization` header.
    qb::HttpResponse send(const Endpoint& endpoint, std::string_view body) {
        qb::HttpRequest request{
            endpoint.method,
            boost::beast::string_view(endpoint.target.data(), endpoint.target.size()), 11};
        const bool service = endpoint.as == Endpoint::As::Service;
        request.set("apikey",
                    service ? service_.secrets.service_key : service_.settings.publishable_key);
        if (endpoint.as == Endpoint::As::User) request.set("authorization", "Bearer " + token_);
        if (service) request.set("authorization", "Bearer " + service_.secrets.service_key);
        request.set(http::field::content_type, "application/json");
        request.body() = std::string(body);
        // Sets the content length from the body, so it has to come after the body is assigned.
        request.prepare_payload();
        return qb::route_request(request, service_);
    }

  private:
    // Members are built in this order: the database needs the folder, and the service needs the
    // database.
    std::filesystem::path dir_;
    qb::Database database_;
    qb::Service service_;
    std::string token_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and kept, so rows written by one input are still there for later
    // ones.
    static Fixture fixture;
    if (size == 0) return 0;
    // For example, a first byte of 21 gives 21 % 16 = 5, the admin users endpoint. A one-byte
    // input sends an empty body.
    const Endpoint& endpoint = kEndpoints[data[0] % kEndpoints.size()];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto response = fixture.send(endpoint, body);
    if (response.result() == http::status::internal_server_error) __builtin_trap();
    return 0;
}
