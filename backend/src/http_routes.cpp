#include "quillmoth/backend/http_routes.hpp"

#include <nlohmann/json.hpp>

#include "quillmoth/build_config.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
namespace {

HttpResponse json_response(const HttpRequest& request, http::status status,
                           const nlohmann::json& body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "application/json");
    response.body() = body.dump();
    return response;
}

void allow_cross_origin(HttpResponse& response) {
    response.set(http::field::access_control_allow_origin, "*");
    response.set(http::field::access_control_allow_methods,
                 "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    response.set(http::field::access_control_allow_headers,
                 "authorization, apikey, content-type, prefer, range, x-client-info");
    response.set(http::field::access_control_max_age, "86400");
}

std::string_view path_of(const HttpRequest& request) {
    const std::string_view target(request.target().data(), request.target().size());
    return target.substr(0, target.find('?'));
}

HttpResponse answer(const HttpRequest& request, Database& database) {
    if (request.method() == http::verb::options) {
        return HttpResponse{http::status::no_content, request.version()};
    }
    if (path_of(request) == "/health") {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return json_response(request, http::status::method_not_allowed,
                                 {{"error", "Method not allowed"}});
        }
        return json_response(request, http::status::ok,
                             {{"status", "ok"},
                              {"version", build_config::kVersion},
                              {"schemaVersion", database.schema_version()}});
    }
    return json_response(request, http::status::not_found, {{"error", "Not found"}});
}

}  // namespace

HttpResponse route_request(const HttpRequest& request, Database& database) {
    HttpResponse response = answer(request, database);
    allow_cross_origin(response);
    response.set(http::field::server, "quillmoth-backend");
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

}  // namespace quillmoth::backend
