/*
 * Reads the request target out of a raw HTTP request and builds the addresses and responses for a
 * local sign-in callback. The request bytes are first decoded into well-formed UTF-8, then the
 * first line is split into words and the second word is taken as the target. That target can be
 * compared with the callback prefix and turned into a full address, and the answer is either the
 * signed-in page or an empty 404. No state is kept between calls.
 */
#include "quillmoth/oauth/callback_http.hpp"

#include <vector>

namespace quillmoth::oauth {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Length of the well-formed sequence starting at `at`, or the length of its maximal invalid
// prefix as a negative number (at least -1).
int sequence_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    int needed = 0;
    // These bounds apply to the second byte alone, where they rule out overlong forms (E0, F0),
    // surrogates (ED) and values above 0x10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i <= needed; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (at + index >= bytes.size()) return -i;
        const bool ok =
            i == 1 ? is_continuation(byte(index), low, high) : is_continuation(byte(index));
        // `i` counts the bytes accepted so far: E2 82 41 gives -2, so both bytes share one
        // replacement and 41 is then read as a letter.
        if (!ok) return -i;
    }
    return needed + 1;
}

bool is_ascii_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> split_white_space(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_ascii_white_space(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !is_ascii_white_space(line[at])) ++at;
        // Without this test, trailing white space would add an empty word.
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    // Only a first estimate: a replacement takes three bytes and may stand for a single bad one.
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int length = sequence_length(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        } else {
            text.append(kReplacement);
            // The length is never 0, so the loop moves on even over bad bytes.
            at += static_cast<std::size_t>(-length);
        }
    }
    return text;
}

std::optional<std::string> request_target(std::string_view request) {
    // `line` and `words` are views into `text`, so the result is copied out before `text` is
    // destroyed.
    const std::string text = decode_utf8_lossy(request);
    std::string_view line = text;
    if (const auto end = line.find('\n'); end != std::string_view::npos) {
        line = line.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    const auto words = split_white_space(line);
    // `GET /a?b=1 HTTP/1.1` gives `/a?b=1`. The method isn't looked at, and a line with fewer than
    // two words gives nothing.
    if (words.size() < 2) return std::nullopt;
    return std::string(words[1]);
}

bool is_callback_target(std::string_view target) {
    // A target shorter than the prefix compares unequal, as substr stops at its end. What follows
    // the prefix, such as a query, isn't compared.
    return target.substr(0, kCallbackPathPrefix.size()) == kCallbackPathPrefix;
}

std::string callback_url(std::uint16_t port, std::string_view target) {
    // `target` must begin with a slash, or it would run into the port number.
    return "http://127.0.0.1:" + std::to_string(port) + std::string(target);
}

std::string redirect_url(std::uint16_t port) {
    // Built by the same function as the callback address, so that host, port and path prefix
    // agree.
    return callback_url(port, kCallbackPathPrefix);
}

std::string_view not_found_response() {
    // The zero length tells the client not to wait for a body.
    return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string_view signed_in_page() {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Quillmoth</title>"
           "</head><body style=\"margin:0;font-family:system-ui,sans-serif;display:flex;"
           "align-items:center;justify-content:center;min-height:100vh;background:#f5f5f5;"
           "color:#111\"><div style=\"text-align:center\"><p style=\"font-size:18px;"
           "font-weight:600;margin:0 0 8px\">You're signed in</p><p style=\"margin:0;"
           "color:#737373\">You can close this tab and return to Quillmoth.</p></div></body>"
           "</html>";
}

std::string signed_in_response() {
    // The length header is computed from this text, so it stays right when the page changes;
    // `size` counts bytes, as HTTP requires.
    const std::string_view body = signed_in_page();
    std::string response =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "Connection: close\r\n"
        "Cache-Control: no-store\r\n"
        "\r\n";
    response.append(body);
    return response;
}

}  // namespace quillmoth::oauth
