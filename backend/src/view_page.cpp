#include "quillmoth/backend/view_page.hpp"

#include <algorithm>

#include "quillmoth/backend/data_url.hpp"
#include "quillmoth/backend/table_store.hpp"
#include "quillmoth/engine/replay.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
using nlohmann::json;
namespace {

constexpr std::string_view kViewPrefix = "/view/";
constexpr std::size_t kMaxStillBytes = 64 * 1024 * 1024;
constexpr std::int64_t kMaxRenderPixels = 8192ll * 8192;

bool plausible_token(std::string_view token) {
    return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>" +
           html_escape(title) +
           "</"
           "title><style>body{margin:0;background:#f4f4f5;font-family:system-ui,sans-serif;color:#"
           "18181b;"
           "display:flex;flex-direction:column;align-items:center;padding:32px 16px}"
           "img{max-width:100%;height:auto;background:#fff;box-shadow:0 1px 3px rgba(0,0,0,.15)}"
           "h1{font-size:1.25rem}</style></head><body>" +
           body + "</body></html>";
}

HttpResponse not_found_page(const HttpRequest& request) {
    return html_response(request, Status::not_found,
                         page("Sketch not found - Quillmoth",
                              "<h1>Sketch not found</h1><p>This link is no longer active.</p>"));
}

// The enabled link of the token and its sketch, or none.
std::optional<json> shared_sketch(Service& service, const std::string& token) {
    const Rows rows = service.database.query(
        "SELECT l.id AS link_id, s.id, s.title, s.width, s.height, s.canvas_data, s.canvas_ut_key, "
        "s.thumbnail FROM sketch_public_links l JOIN sketches s ON s.id = l.sketch_id "
        "WHERE l.token = :t AND l.enabled = 1",
        {{"t", token}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool is_still(const json& sketch) {
    return sketch["canvas_ut_key"].is_string() &&
           sketch["canvas_ut_key"].get<std::string>().rfind("local-still:", 0) == 0;
}

HttpResponse image_response(const HttpRequest& request, std::string type, std::string bytes) {
    HttpResponse response{Status::ok, request.version()};
    response.set(http::field::content_type, type);
    response.set("x-content-type-options", "nosniff");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(bytes);
    return response;
}

std::optional<HttpResponse> stored_image(const HttpRequest& request, const json& value) {
    if (!value.is_string()) return std::nullopt;
    auto image = parse_data_url(value.get<std::string>(), kMaxStillBytes);
    if (!image || image->media_type.rfind("image/", 0) != 0) return std::nullopt;
    return image_response(request, image->media_type, std::move(image->bytes));
}

// The content drawn by the same engine the program draws with.
std::optional<HttpResponse> rendered_image(const HttpRequest& request, const json& sketch) {
    const json& content = sketch["canvas_data"];
    const std::int64_t width = sketch["width"].get<std::int64_t>();
    const std::int64_t height = sketch["height"].get<std::int64_t>();
    if (!content.is_string() || width < 1 || height < 1 || width * height > kMaxRenderPixels) {
        return std::nullopt;
    }
    try {
        engine::ReplaySession session(static_cast<int>(width), static_cast<int>(height));
        std::optional<std::string> failure;
        session.engine().loadDocument(
            content.get<std::string>(),
            [&failure](std::optional<std::string> e) { failure = std::move(e); });
        if (failure) return std::nullopt;
        const auto png = session.compositePng();
        return image_response(request, "image/png", std::string(png.begin(), png.end()));
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable content falls back to the thumbnail
    }
}

}  // namespace

std::optional<HttpResponse> answer_view_page(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    if (path.rfind(kViewPrefix, 0) != 0) return std::nullopt;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return html_response(request, Status::method_not_allowed,
                             page("Quillmoth", "<h1>Method not allowed</h1>"));
    }
    std::string_view rest = path.substr(kViewPrefix.size());
    const bool image = rest.size() > 6 && rest.substr(rest.size() - 6) == "/image";
    if (image) rest.remove_suffix(6);
    const std::string token(rest);
    const auto sketch = plausible_token(token) ? shared_sketch(service, token) : std::nullopt;
    if (!sketch) return not_found_page(request);
    if (image) {
        if (is_still(*sketch)) {
            if (auto still = stored_image(request, (*sketch)["canvas_data"])) return still;
        } else if (auto drawn = rendered_image(request, *sketch)) {
            return drawn;
        }
        if (auto thumbnail = stored_image(request, (*sketch)["thumbnail"])) return thumbnail;
        return not_found_page(request);
    }
    const Rows counted = service.database.query(
        "UPDATE sketch_public_links SET view_count = view_count + 1 WHERE id = :id RETURNING *",
        {{"id", (*sketch)["link_id"]}});
    if (!counted.empty()) {
        json link = counted.front();
        link["enabled"] = link["enabled"] != 0;
        service.publish({{"sketch_public_links", "UPDATE", link, nullptr}});
    }
    const std::string title =
        (*sketch)["title"].is_string() ? (*sketch)["title"].get<std::string>() : "Untitled sketch";
    return html_response(
        request, Status::ok,
        page(title + " - Quillmoth",
             "<h1>" + html_escape(title) + "</h1><img alt=\"" + html_escape(title) +
                 "\" src=\"/view/" + token + "/image\" width=\"" +
                 std::to_string((*sketch)["width"].get<std::int64_t>()) + "\">"));
}

}  // namespace quillmoth::backend
