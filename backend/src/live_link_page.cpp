/*
 * Answers requests under the live link prefix with a small HTML page that tells a visitor how to
 * join a live sketch. A path outside the prefix yields no value, so the caller can go on to other
 * routes; inside it the reply is 405, 404 or 200. The HTML of each reply is built by page and then
 * passes through guarded, which adds the protective headers. Only the form of the token is checked
 * and no session is looked up, so a 200 does not mean that the session exists.
 */
#include "quillmoth/backend/live_link_page.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace quillmoth::backend {
namespace http = boost::beast::http;
namespace {

constexpr std::size_t kMaxTokenLength = 64;

// Accepts 1 to 64 hex digits of either case: "a3F0" passes, while "a3-f0", an empty token and a
// token followed by a further slash do not. The lambda takes unsigned char because isxdigit is
// undefined for negative values.
bool plausible_token(std::string_view token) {
    return !token.empty() && token.size() <= kMaxTokenLength &&
           std::all_of(token.begin(), token.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The title is escaped here but the body goes in as it is, so a caller must escape any variable
// text it puts into the body.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><meta name=\"referrer\" "
           "content=\"no-referrer\"><title>" +
           html_escape(title) +
           "</title><style>body{margin:0;background:#f4f4f5;font-family:system-ui,sans-serif;"
           "color:#18181b;display:flex;justify-content:center;padding:48px 16px}"
           "main{background:#fff;border-radius:12px;padding:32px;max-width:32rem;"
           "box-shadow:0 1px 3px rgba(0,0,0,.12)}h1{font-size:1.25rem;margin:0 0 8px}"
           "li{margin:6px 0}code{display:block;font-family:ui-monospace,monospace;"
           "word-break:break-all;background:#f4f4f5;border-radius:6px;padding:8px;margin-top:12px}"
           "</style></head><body><main>" +
           body + "</main></body></html>";
}

// The page holds the link the visitor came with; nothing on it may run, load, frame or leak it.
HttpResponse guarded(HttpResponse response) {
    // The inline style element of page needs 'unsafe-inline'. The last three directives do not
    // fall back to default-src, so each has to be named.
    response.set("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
                 "form-action 'none'; frame-ancestors 'none'");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("X-Frame-Options", "DENY");
    response.set("Referrer-Policy", "no-referrer");
    return response;
}

}  // namespace

std::optional<Routed> answer_live_link_page(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    if (!path.starts_with(kLiveLinkPrefix)) return std::nullopt;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return guarded(html_response(request, Status::method_not_allowed,
                                     page("Quillmoth", "<h1>Method not allowed</h1>")));
    }
    const std::string_view token = path.substr(kLiveLinkPrefix.size());
    if (!plausible_token(token)) {
        return guarded(html_response(
            request, Status::not_found,
            page("Live sketch not found - Quillmoth",
                 "<h1>Live sketch not found</h1><p>This is not a live sketch link.</p>")));
    }
    // Built from the configured public address, not from the request's Host header, so a visitor's
    // request cannot change which server the link names.
    const std::string link = service.settings.public_url + std::string(path);
    return guarded(html_response(
        request, Status::ok,
        page("Join a live sketch - Quillmoth",
             "<h1>Join a live sketch</h1><p>Someone invited you to draw together in "
             "Quillmoth.</p><ol><li>Open Quillmoth and sign in.</li><li>In your library, choose "
             "\"Join live sketch\".</li><li>Paste this link and choose \"Join live\".</li></ol>"
             "<code>" +
                 html_escape(link) + "</code>")));
}

}  // namespace quillmoth::backend
