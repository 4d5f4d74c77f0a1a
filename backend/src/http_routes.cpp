#include "quillmoth/backend/http_routes.hpp"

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
    response.set(http::field::access_control_allow_headers,
                 "authorization, apikey, content-type, prefer, range, accept, accept-profile, "
                 "content-profile, x-client-info, x-supabase-api-version");
    response.set(http::field::access_control_expose_headers,
                 "content-range, x-supabase-api-version, x-total-count, location");
    response.set(http::field::access_control_max_age, "86400");
}

Routed answer(const HttpRequest& request, Service& service) {
    if (request.method() == http::verb::options) {
        return HttpResponse{http::status::no_content, request.version()};
    }
    const std::string_view path = path_of(request);
    if (path == "/health") {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return json_response(request, http::status::method_not_allowed,
                                 {{"error", "Method not allowed"}});
        }
        return json_response(request, http::status::ok,
                             {{"status", "ok"},
                              {"version", build_config::kVersion},
                              {"schemaVersion", service.database.schema_version()}});
    }
    if (auto auth = answer_auth(request, service)) return std::move(*auth);
    if (auto rest = answer_rest(request, service)) return std::move(*rest);
    if (auto api = answer_web_api(request, service)) return std::move(*api);
    if (auto view = answer_view_page(request, service)) return std::move(*view);
    if (auto live = answer_live_link_page(request, service)) return std::move(*live);
    if (auto feed = answer_update_feed(request, service.settings.data_dir)) return std::move(*feed);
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
        response = internal_error(request, "an answer had an unsafe header value");
        add_shared_headers(response);
    }
    response.keep_alive(request.keep_alive());
    if (request.method() == http::verb::head) {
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
    if (auto* response = std::get_if<HttpResponse>(&routed)) finish(request, *response);
    return routed;
}

HttpResponse run_slow_answer(const HttpRequest& request, const SlowAnswer& work) {
    HttpResponse response = guarded(request, work);
    finish(request, response);
    return response;
}

std::optional<HttpResponse> refuse_before_body(const HttpRequest& head, const Service& service) {
    const std::string_view path = path_of(head);
    std::optional<HttpResponse> refused;
    if (path.rfind(kRestPrefix, 0) == 0 && head.method() != http::verb::options) {
        refused = refuse_rest_caller(head, service);
    } else if (path.rfind(kWebApiPrefix, 0) == 0 && head.method() == http::verb::post) {
        refused = refuse_web_api_caller(head, service);
    }
    if (refused) finish(head, *refused);
    return refused;
}

std::uint64_t body_limit(std::string_view path) {
    constexpr std::uint64_t kContentLimit = 128ull * 1024 * 1024;  // sketch contents are large
    constexpr std::uint64_t kSmallLimit = 1024ull * 1024;
    return path.rfind(kRestPrefix, 0) == 0 || path.rfind(kWebApiPrefix, 0) == 0 ? kContentLimit
                                                                                : kSmallLimit;
}

bool hashes_passwords(const HttpRequest& request) {
    const auto method = request.method();
    return path_of(request).starts_with(kAuthPrefix) &&
           (method == http::verb::post || method == http::verb::put);
}

HttpResponse route_request(const HttpRequest& request, Service& service) {
    Routed routed = route(request, service);
    if (const auto* slow = std::get_if<SlowAnswer>(&routed)) return run_slow_answer(request, *slow);
    return std::get<HttpResponse>(std::move(routed));
}

}  // namespace quillmoth::backend
