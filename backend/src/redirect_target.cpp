/*
 * Decides whether a redirect url is acceptable, by testing it against the app's own scheme,
 * loopback hosts with a port, and the configured web origins. Length and characters are checked
 * first, so the prefix tests see only printable ASCII without spaces or backslashes.
 */
#include "quillmoth/backend/redirect_target.hpp"

#include <algorithm>

namespace quillmoth::backend {
namespace {

constexpr std::size_t kMaxRedirectLength = 2048;
constexpr std::size_t kMaxPortDigits = 5;
constexpr unsigned long kMaxPort = 65535;

bool plain_characters(std::string_view url) {
    return std::all_of(url.begin(), url.end(),
                       [](char c) { return c > 0x20 && c < 0x7f && c != '\\'; });
}

// "http://127.0.0.1:PORT" or "http://localhost:PORT", then the end, a path or a query.
bool loopback_callback(std::string_view url) {
    for (const std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
        if (!url.starts_with(host)) continue;
        const std::string_view rest = url.substr(host.size());
        const std::size_t digits =
            std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; }) -
            rest.begin();
        // Checked before stoul, which would throw on no digits or on a number too large; 99999
        // passes here and is refused against kMaxPort.
        if (digits == 0 || digits > kMaxPortDigits) return false;
        const unsigned long port = std::stoul(std::string(rest.substr(0, digits)));
        // Without this, text such as `@` after the port could make another host the real target.
        const bool ends_authority =
            digits == rest.size() || rest[digits] == '/' || rest[digits] == '?';
        return port > 0 && port <= kMaxPort && ends_authority;
    }
    return false;
}

bool under_origin(std::string_view url, std::string_view origin) {
    if (origin.empty() || !url.starts_with(origin)) return false;
    // The next character must end the host, or an origin ending in `.com` would also match
    // `.com.net`. Origins need to be listed without a trailing slash for their paths to match.
    return url.size() == origin.size() || url[origin.size()] == '/' || url[origin.size()] == '?';
}

}  // namespace

bool allowed_redirect(std::string_view url, std::span<const std::string> web_origins) {
    if (url.empty() || url.size() > kMaxRedirectLength || !plain_characters(url)) return false;
    if (url.starts_with("quillmoth://")) return true;
    if (loopback_callback(url)) return true;
    return std::any_of(web_origins.begin(), web_origins.end(),
                       [&](const std::string& origin) { return under_origin(url, origin); });
}

}  // namespace quillmoth::backend
