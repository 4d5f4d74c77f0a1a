#include "quillmoth/backend/http_routes.hpp"

#include <nlohmann/json.hpp>

#include "quillmoth/backend/auth.hpp"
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

HttpResponse answer(const HttpRequest& request, Service& service) {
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
    if (auto feed = answer_update_feed(request, service.settings.data_dir)) return std::move(*feed);
    return json_response(request, http::status::not_found, {{"error", "Not found"}});
}

}  // namespace

bool hashes_passwords(const HttpRequest& request) {
    const auto method = request.method();
    return path_of(request).starts_with(kAuthPrefix) &&
           (method == http::verb::post || method == http::verb::put);
}

HttpResponse route_request(const HttpRequest& request, Service& service) {
    HttpResponse response = [&] {
        try {
            return answer(request, service);
        } catch (const std::exception& e) {
            // The text goes to the log, never to the client: it may name internals.
            std::fprintf(stderr, "[quillmoth-backend] %s %s failed: %s\n",
                         std::string(request.method_string()).c_str(),
                         std::string(path_of(request)).c_str(), e.what());
            return json_response(request, http::status::internal_server_error,
                                 {{"error", "Internal error"}, {"message", "Internal error"}});
        }
    }();
    allow_cross_origin(response);
    response.set(http::field::server, "quillmoth-backend");
    response.keep_alive(request.keep_alive());
    if (request.method() == http::verb::head) {
        const auto size = response.body().size();
        response.body().clear();
        response.content_length(size);
    } else {
        response.prepare_payload();
    }
    return response;
}

}  // namespace quillmoth::backend
