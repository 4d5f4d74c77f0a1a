/*
 * Answers public view links with an HTML page or, when the path ends in /image, with the sketch's
 * picture. Both resolve the token to an enabled link first, and an unknown or disabled one gets
 * the same not-found page. The page request also counts a view and points the browser at the
 * picture address. A picture comes from the shared cache, or is made in a deferred answer that
 * fills the cache for later requests.
 */
#include "quillmoth/backend/view_page.hpp"

#include <algorithm>

#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/data_url.hpp"
#include "quillmoth/backend/table_store.hpp"
#include "quillmoth/backend/view_cache.hpp"
#include "quillmoth/engine/replay.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
using nlohmann::json;
namespace {

constexpr std::int64_t kMaxRenderPixels = 8192ll * 8192;

// Checks the shape only, 32 lowercase hex digits, so other input costs no query. It also lets the
// token be written into the page's HTML without escaping.
bool plausible_token(std::string_view token) {
    return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The page policy allows this style sheet by the hash of its exact text. Anything added between
// the style tags, even a space, would make browsers ignore it.
constexpr std::string_view kStyle =
    "body{margin:0;background:#f4f4f5;font-family:system-ui,sans-serif;color:#18181b;"
    "display:flex;flex-direction:column;align-items:center;padding:32px 16px}"
    "img{max-width:100%;height:auto;background:#fff;box-shadow:0 1px 3px rgba(0,0,0,.15)}"
    "h1{font-size:1.25rem}";

// The title is escaped here but the body is inserted as it is, so callers must escape whatever
// text they put into it.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>" +
           html_escape(title) + "</title><style>" + std::string(kStyle) + "</style></head><body>" +
           body + "</body></html>";
}

// The page runs no script and loads nothing but its own picture and its own style sheet.
const std::string& page_policy() {
    // Built once, on first use, since the style text it hashes never changes.
    static const std::string policy =
        "default-src 'none'; img-src 'self'; style-src 'sha256-" +
        crypto::base64_encode(crypto::sha256(kStyle)) +
        "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return policy;
}

HttpResponse view_html(const HttpRequest& request, Status status, const std::string& title,
                       const std::string& body) {
    HttpResponse response = html_response(request, status, page(title, body));
    response.set("content-security-policy", page_policy());
    response.set("x-content-type-options", "nosniff");
    response.set("referrer-policy", "no-referrer");
    return response;
}

HttpResponse not_found_page(const HttpRequest& request) {
    return view_html(request, Status::not_found, "Sketch not found - Quillmoth",
                     "<h1>Sketch not found</h1><p>This link is no longer active.</p>");
}

// The sketch of the token's enabled link, or none.
std::optional<std::string> linked_sketch_id(Service& service, const std::string& token) {
    const Rows rows = service.database.query(
        "SELECT sketch_id FROM sketch_public_links WHERE token = :t AND enabled = :on",
        {{"t", token}, {"on", true}});
    if (rows.empty()) return std::nullopt;
    return rows.front()["sketch_id"].get<std::string>();
}

// The column list becomes part of the SQL text, so it must be fixed text from the code, never
// request data; the id is bound as a parameter.
std::optional<json> sketch_row(Service& service, const std::string& sketch_id,
                               std::string_view columns) {
    const Rows rows = service.database.query(
        "SELECT " + std::string(columns) + " FROM sketches WHERE id = :id", {{"id", sketch_id}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// This key prefix marks a row whose canvas_data is an image data URL rather than a document for
// the engine.
bool is_still(const json& sketch) {
    return sketch["canvas_ut_key"].is_string() &&
           sketch["canvas_ut_key"].get<std::string>().rfind("local-still:", 0) == 0;
}

std::optional<ViewCache::Picture> stored_image(const json& value) {
    if (!value.is_string()) return std::nullopt;
    auto image = parse_image_data_url(value.get<std::string>(), kMaxStillBytes, {kPng, kJpeg});
    if (!image) return std::nullopt;
    return ViewCache::Picture{std::move(image->media_type), std::move(image->bytes)};
}

// The content drawn by the same engine the program draws with.
std::optional<ViewCache::Picture> rendered_image(const json& sketch) {
    const json& content = sketch["canvas_data"];
    const std::int64_t width = sketch["width"].get<std::int64_t>();
    const std::int64_t height = sketch["height"].get<std::int64_t>();
    // The limit is on the product, not on each side: 16384 by 4096 is exactly the maximum and
    // passes, 8193 by 8192 does not.
    if (!content.is_string() || width < 1 || height < 1 || width * height > kMaxRenderPixels) {
        return std::nullopt;
    }
    try {
        engine::ReplaySession session(static_cast<int>(width), static_cast<int>(height));
        std::optional<std::string> failure;
        // A load error arrives through the callback, not only as an exception, so both ways lead
        // to an empty result.
        session.engine().loadDocument(
            content.get<std::string>(),
            [&failure](std::optional<std::string> e) { failure = std::move(e); });
        if (failure) return std::nullopt;
        const auto png = session.compositePng();
        return ViewCache::Picture{std::string(kPng), std::string(png.begin(), png.end())};
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable content falls back to the thumbnail
    }
}

// The picture of a sketch row: the still as stored, or the drawn content, else the thumbnail.
// No picture is an empty one, kept like any other so that nothing is drawn twice in vain.
ViewCache::Picture make_picture(const json& sketch) {
    // A still that cannot be parsed also goes on to the thumbnail, just like a failed drawing.
    auto picture = is_still(sketch) ? stored_image(sketch["canvas_data"]) : rendered_image(sketch);
    if (!picture) picture = stored_image(sketch["thumbnail"]);
    return picture ? std::move(*picture) : ViewCache::Picture{};
}

HttpResponse picture_response(const HttpRequest& request, const ViewCache::Picture& picture) {
    // Empty bytes mean that no picture could be made. A cached empty one ends here too, as a 404
    // without another drawing.
    if (picture.bytes.empty()) return not_found_page(request);
    HttpResponse response{Status::ok, request.version()};
    response.set(http::field::content_type, picture.media_type);
    mark_user_content(response);
    // Browsers must ask again each time, so a disabled link stops showing its picture; the saving
    // comes from the server's own cache.
    response.set(http::field::cache_control, "no-store");
    response.body() = picture.bytes;
    return response;
}

// The picture from the cache, or the slow work that makes it (off the I/O threads).
std::optional<Routed> answer_image(const HttpRequest& request, Service& service,
                                   const std::string& sketch_id) {
    const std::shared_ptr<ViewCache> cache = service.views;
    // Must be read before the row. If the sketch is changed and forgotten in between, store sees
    // an outdated number and refuses the picture; read afterwards, the new number could be
    // attached to old content.
    const std::uint64_t generation = cache->generation(sketch_id);
    if (const auto cached = cache->find(sketch_id, generation)) {
        return picture_response(request, *cached);
    }
    auto sketch =
        sketch_row(service, sketch_id, "canvas_data, canvas_ut_key, thumbnail, width, height");
    if (!sketch) return not_found_page(request);
    // This runs after the function has returned, so it owns copies of all it needs and holds no
    // reference to the service. The row is already loaded, leaving only the drawing and storing.
    return SlowAnswer([request, cache, sketch_id, generation, sketch = std::move(*sketch)] {
        auto picture = std::make_shared<const ViewCache::Picture>(make_picture(sketch));
        // The cache gets its own shared pointer to the constant picture, so the response below can
        // still use it, even if store refuses it.
        cache->store(sketch_id, generation, picture);
        return picture_response(request, *picture);
    });
}

}  // namespace

std::optional<Routed> answer_view_page(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    if (path.rfind(kViewPrefix, 0) != 0) return std::nullopt;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return view_html(request, Status::method_not_allowed, "Quillmoth",
                         "<h1>Method not allowed</h1>");
    }
    std::string_view rest = path.substr(kViewPrefix.size());
    // The suffix has 6 characters, and the size test demands something before it: 38 characters
    // leave a token of 32.
    const bool image = rest.size() > 6 && rest.substr(rest.size() - 6) == "/image";
    if (image) rest.remove_suffix(6);
    const std::string token(rest);
    const auto sketch_id = plausible_token(token) ? linked_sketch_id(service, token) : std::nullopt;
    if (!sketch_id) return not_found_page(request);
    if (image) return answer_image(request, service, *sketch_id);
    const auto sketch = sketch_row(service, *sketch_id, "title, width");
    if (!sketch) return not_found_page(request);
    // Only the page counts as a view; the picture request it triggers has already returned above.
    commit_changes(service, [&](std::vector<RowChange>& changes) {
        const Rows counted = service.database.query(
            "UPDATE sketch_public_links SET view_count = view_count + 1 WHERE token = :t "
            "RETURNING *",
            {{"t", token}});
        // The link may have vanished since the lookup; then there is no change to report, and the
        // page is still shown.
        if (counted.empty()) return;
        json link = counted.front();
        // Turns the stored number into a JSON boolean for the reported change: 1 becomes true, 0
        // false.
        link["enabled"] = link["enabled"] != 0;
        changes.push_back({"sketch_public_links", "UPDATE", link, nullptr});
    });
    const std::string title =
        (*sketch)["title"].is_string() ? (*sketch)["title"].get<std::string>() : "Untitled sketch";
    // The title is passed raw as the page title, which page() escapes, but is escaped here for the
    // heading and the alt text. The picture address is on the same origin, as the page policy
    // requires.
    return view_html(request, Status::ok, title + " - Quillmoth",
                     "<h1>" + html_escape(title) + "</h1><img alt=\"" + html_escape(title) +
                         "\" src=\"/view/" + token + "/image\" width=\"" +
                         std::to_string((*sketch)["width"].get<std::int64_t>()) + "\">");
}

}  // namespace quillmoth::backend
