/*
 * Picks the code that answers an HTTP request from one table of paths and gives each response its
 * shared headers and length. A request goes through route, which yields either a finished response
 * or a SlowAnswer; the latter must be passed to run_slow_answer with the same request to become a
 * response. Before the body is read, refuse_before_body and body_limit consult the same table
 * using the head or path alone. Exceptions from answering become a plain 500 reply.
 */
#include "quillmoth/backend/http_routes.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "quillmoth/backend/auth.hpp"
#include "quillmoth/backend/live_link_page.hpp"
#include "quillmoth/backend/rest.hpp"
#include "quillmoth/backend/update_feed.hpp"
#include "quillmoth/backend/view_page.hpp"
#include "quillmoth/backend/web_api.hpp"
#include "quillmoth/build_config.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
namespace {

void allow_cross_origin(HttpResponse& response) {
    response.set(http::field::access_control_allow_origin, "*");
    response.set(http::field::access_control_allow_methods,
                 "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
    // Browsers ask before sending headers such as these across origins and block the call if one
    // is not listed, so a new client header must be added here.
    response.set(http::field::access_control_allow_headers,
                 "authorization, apikey, content-type, prefer, range, accept, accept-profile, "
                 "content-profile, x-client-info, x-supabase-api-version");
    response.set(http::field::access_control_expose_headers,
                 "content-range, x-supabase-api-version, x-total-count, location");
    // Lets browsers keep the preflight answer for 86400 seconds, which is 24 hours.
    response.set(http::field::access_control_max_age, "86400");
}

std::optional<Routed> answer_health(const HttpRequest& request, Service& service) {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return json_response(request, http::status::method_not_allowed,
                             {{"error", "Method not allowed"}});
    }
    // Reading the schema version queries the database, so a database that cannot be read turns
    // this answer into a 500.
    return json_response(request, http::status::ok,
                         {{"status", "ok"},
                          {"version", build_config::kVersion},
                          {"schemaVersion", service.database.schema_version()}});
}

// An answer that is never slow work, as a route's answer.
template <auto Answer>
std::optional<Routed> answered(const HttpRequest& request, Service& service) {
    auto response = Answer(request, service);
    // Nullopt means that the handler does not know this path, and answer turns it into a 404.
    if (!response) return std::nullopt;
    return Routed(std::move(*response));
}

std::optional<Routed> answer_feed(const HttpRequest& request, Service& service) {
    auto response = answer_update_feed(request, service.settings.data_dir);
    if (!response) return std::nullopt;
    return Routed(std::move(*response));
}

std::optional<HttpResponse> refuse_table_head(const HttpRequest& head, const Service& service) {
    // A browser's preflight carries no authorization header, so checking it here would block the
    // real request that follows.
    if (head.method() == http::verb::options) return std::nullopt;
    return refuse_rest_caller(head, service);
}

std::optional<HttpResponse> refuse_web_api_head(const HttpRequest& head, const Service& service) {
    // Only POST is checked this early; other methods go on to answer_web_api.
    if (head.method() != http::verb::post) return std::nullopt;
    return refuse_web_api_caller(head, service);
}

// One route: the paths it takes, who answers them, how large their bodies may be, and what
// refuses a caller from the request's head before its body is read.
struct Route {
    std::string_view path;
    bool whole_path;  // only this path, else every path under it
    std::optional<Routed> (*answer)(const HttpRequest&, Service&);
    bool large_bodies;  // sketch contents
    // Null means that the head alone gives no reason to refuse, so the body is read first.
    std::optional<HttpResponse> (*refuse_head)(const HttpRequest&, const Service&) = nullptr;
};

constexpr std::array kRoutes{
    Route{"/health", true, &answer_health, false},
    Route{kAuthPrefix, false, &answered<answer_auth>, false},
    Route{kRestPrefix, false, &answered<answer_rest>, true, &refuse_table_head},
    Route{kWebApiPrefix, false, &answered<answer_web_api>, true, &refuse_web_api_head},
    Route{kFilesPrefix, false, &answered<answer_web_api>, false},
    Route{kViewPrefix, false, &answer_view_page, false},
    Route{kLiveLinkPrefix, false, &answer_live_link_page, false},
    Route{kFeedPath, true, &answer_feed, false},
    Route{kReleasesPrefix, false, &answer_feed, false},
};

const Route* route_of(std::string_view path) {
    for (const Route& route : kRoutes) {
        // The first match wins, so a prefix that begins with another entry's prefix must stand
        // before it in the table. "/health/x" does not match the whole-path entry "/health".
        if (route.whole_path ? path == route.path : path.starts_with(route.path)) return &route;
    }
    return nullptr;
}

Routed answer(const HttpRequest& request, Service& service) {
    // Answered before the lookup, so a preflight gets 204 even for an unknown path; finish adds
    // the cross-origin headers.
    if (request.method() == http::verb::options) {
        return HttpResponse{http::status::no_content, request.version()};
    }
    if (const Route* route = route_of(path_of(request))) {
        if (auto answered = route->answer(request, service)) return std::move(*answered);
    }
    return json_response(request, http::status::not_found, {{"error", "Not found"}});
}

HttpResponse internal_error(const HttpRequest& request, std::string_view why) {
    // The text goes to the log, never to the client: it may name internals.
    std::fprintf(stderr, "[quillmoth-backend] %s %s failed: %.*s\n",
                 std::string(request.method_string()).c_str(),
                 std::string(path_of(request)).c_str(), static_cast<int>(why.size()), why.data());
    return json_response(request, http::status::internal_server_error,
                         {{"error", "Internal error"}, {"message", "Internal error"}});
}

// The return type follows make, so one wrapper serves both route, which yields a Routed, and
// run_slow_answer, which yields an HttpResponse. The error response converts to either.
template <typename Make>
auto guarded(const HttpRequest& request, Make&& make) -> decltype(make()) {
    try {
        return make();
    } catch (const std::exception& e) {
        return internal_error(request, e.what());
    }
}

void add_shared_headers(HttpResponse& response) {
    allow_cross_origin(response);
    response.set(http::field::server, "quillmoth-backend");
}

// Every answer passes here, so a value that would break out of its header never leaves.
void finish(const HttpRequest& request, HttpResponse& response) {
    add_shared_headers(response);
    if (!header_values_are_safe(response)) {
        // The replacement is a new response without the shared headers, so they are added a second
        // time.
        response = internal_error(request, "an answer had an unsafe header value");
        add_shared_headers(response);
    }
    response.keep_alive(request.keep_alive());
    if (request.method() == http::verb::head) {
        // A HEAD reply has no body but states the length a GET would have had. The size must be
        // read before clearing, and prepare_payload would then announce 0.
        const auto size = response.body().size();
        response.body().clear();
        response.content_length(size);
    } else {
        response.prepare_payload();
    }
}

}  // namespace

Routed route(const HttpRequest& request, Service& service) {
    Routed routed = guarded(request, [&] { return answer(request, service); });
    // Slow work has no response to finish yet; run_slow_answer does that once the work is done.
    if (auto* response = std::get_if<HttpResponse>(&routed)) finish(request, *response);
    return routed;
}

HttpResponse run_slow_answer(const HttpRequest& request, const SlowAnswer& work) {
    HttpResponse response = guarded(request, work);
    finish(request, response);
    return response;
}

std::optional<HttpResponse> refuse_before_body(const HttpRequest& head, const Service& service) {
    const Route* route = route_of(path_of(head));
    if (route == nullptr || route->refuse_head == nullptr) return std::nullopt;
    std::optional<HttpResponse> refused = route->refuse_head(head, service);
    // A refusal goes to the client without passing through route, so it needs its headers and
    // length here.
    if (refused) finish(head, *refused);
    return refused;
}

// Takes a path without its query, since a query would stop whole-path entries from matching.
// Unknown paths get the small limit of 1 MiB, so only routes marked for large bodies accept up to
// 128 MiB.
std::uint64_t body_limit(std::string_view path) {
    constexpr std::uint64_t kContentLimit = 128ull * 1024 * 1024;  // sketch contents are large
    constexpr std::uint64_t kSmallLimit = 1024ull * 1024;
    const Route* route = route_of(path);
    return route != nullptr && route->large_bodies ? kContentLimit : kSmallLimit;
}

// Goes by path prefix and method alone, so it also returns true for POST and PUT requests under
// that prefix that turn out to hash nothing.
bool hashes_passwords(const HttpRequest& request) {
    const auto method = request.method();
    return path_of(request).starts_with(kAuthPrefix) &&
           (method == http::verb::post || method == http::verb::put);
}

// Runs slow work on the calling thread, so the caller waits for the complete response.
HttpResponse route_request(const HttpRequest& request, Service& service) {
    Routed routed = route(request, service);
    if (const auto* slow = std::get_if<SlowAnswer>(&routed)) return run_slow_answer(request, *slow);
    return std::get<HttpResponse>(std::move(routed));
}

}  // namespace quillmoth::backend
