/*
 * Provides the text handling around HTTP requests and responses: splitting a target, decoding and
 * encoding its parts, escaping HTML and building common responses. The target is split while still
 * encoded and its pieces are decoded afterwards, so an encoded separator stays part of its value.
 * The response builders set status, headers and body but no content length, which is left to
 * whoever sends the response.
 */
#include "quillmoth/backend/http_util.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quillmoth::backend {
namespace http = boost::beast::http;
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view path_of(const HttpRequest& request) {
    // The returned view points into the request, so it must not outlive it. Percent escapes are
    // left as they are.
    const std::string_view target(request.target().data(), request.target().size());
    return target.substr(0, target.find('?'));
}

std::string_view query_of(const HttpRequest& request) {
    const std::string_view target(request.target().data(), request.target().size());
    const std::size_t mark = target.find('?');
    // "/a" and "/a?" both give an empty query.
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must be present: "%41" has size 3 and passes at i = 0, giving 4 * 16 + 1
            // = 65, or 'A', while "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (text[i] == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A plain char may be negative for bytes above 0x7f, which isalnum does not accept and
        // which would index kHex wrongly. Byte 0xC3 becomes "%C3".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    return out;
}

std::optional<QueryParams> parse_query(std::string_view text) {
    QueryParams params;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Stray separators are skipped, so "a=1&&b" gives a with "1" and b with an empty value.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        auto key = percent_decode(pair.substr(0, eq));
        auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                  : percent_decode(pair.substr(eq + 1));
        // One bad escape rejects the whole query. Repeated keys are kept in order, and param
        // returns the first.
        if (!key || !value) return std::nullopt;
        params.emplace_back(std::move(*key), std::move(*value));
    }
    return params;
}

std::optional<std::string> param(const QueryParams& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string header(const HttpRequest& request, std::string_view name) {
    const auto found = request.find(boost::beast::string_view(name.data(), name.size()));
    // A missing header and an empty one look the same to the caller.
    if (found == request.end()) return {};
    return std::string(found->value().data(), found->value().size());
}

std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // Both kinds of quote are escaped, so the result also fits inside quoted attribute
                // values.
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

void mark_user_content(HttpResponse& response) {
    // A sandbox without exceptions stops scripts and gives the page an origin of its own; nosniff
    // keeps browsers from guessing another type.
    response.set("content-security-policy", "sandbox; default-src 'none'");
    response.set("x-content-type-options", "nosniff");
}

bool header_values_are_safe(const HttpResponse& response) {
    return std::all_of(response.begin(), response.end(), [](const auto& field) {
        const auto value = field.value();
        return std::none_of(value.begin(), value.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // The unsigned copy keeps bytes from 0x80 up from looking negative and failing the
            // test. A tab is allowed within a header value.
            return (u < 0x20 && c != '\t') || u == 0x7f;
        });
    });
}

HttpResponse json_response(const HttpRequest& request, Status status, const nlohmann::json& body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    // Invalid UTF-8 is replaced, since dump would otherwise throw, even while an error response is
    // being built.
    response.body() = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

HttpResponse html_response(const HttpRequest& request, Status status, std::string body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(body);
    return response;
}

HttpResponse redirect_response(const HttpRequest& request, const std::string& location) {
    // A line break here would end the header and let the rest forge headers or a response.
    if (std::any_of(location.begin(), location.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        throw std::invalid_argument("refused a redirect target holding control characters");
    }
    // Status 303 makes the browser fetch the location with GET, even after a POST.
    HttpResponse response{Status::see_other, request.version()};
    response.set(http::field::location, location);
    response.set(http::field::cache_control, "no-store");
    return response;
}

}  // namespace quillmoth::backend
