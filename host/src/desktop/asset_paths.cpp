/*
 * Maps a request path to the name of a resource, and a resource name to its content type. Paths
 * lose their leading slashes, are percent-decoded and get the index page added where they name a
 * folder. A name the caller's predicate does not know falls back to the top index page, so an
 * unknown path gives a page name and not an error.
 */
#include "quillmoth/desktop/asset_paths.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace quillmoth::desktop {
namespace {

constexpr std::string_view kIndex = "index.html";

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Decodes in one pass: %20 becomes 2 * 16 + 0 = 32, a space, and %2541 becomes %41, which is not
// decoded again. A percent sign without two hex digits after it is kept as it stands.
std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Looks for the dot only after the last slash, so a.b/c has no extension; app.min.JS gives js.
std::string lower_extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

std::string resolve_asset_path(std::string_view request_path,
                               const std::function<bool(std::string_view)>& exists) {
    while (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
    // Decoding comes before the checks below, so an encoded %2e%2e is seen as two dots.
    std::string path = percent_decode(request_path);
    if (path.empty() || path.back() == '/') path += kIndex;
    // Resource names never hold "..", so such a request can only mean the page.
    if (path.find("..") != std::string::npos || !exists(path)) return std::string(kIndex);
    return path;
}

// The returned view points at a string literal, so it outlives the call and the argument.
std::string_view content_type_for(std::string_view asset_path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"wasm", "application/wasm"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"txt", "text/plain; charset=utf-8"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
    }};
    const std::string extension = lower_extension(asset_path);
    for (const auto& [known, type] : kTypes) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace quillmoth::desktop
