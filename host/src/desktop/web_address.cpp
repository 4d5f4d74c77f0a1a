/*
 * Checks a web address and brings it into one normal form, or returns nothing when a check fails.
 * The character check runs over the whole text first, so the later steps split text that holds
 * only permitted characters. Then the scheme is matched, the authority is cut off at the next
 * slash and checked, and the address is put together again from the pieces.
 */
#include "quillmoth/desktop/web_address.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace quillmoth::desktop {
namespace {

constexpr std::array<std::string_view, 2> kSchemes{"http://", "https://"};
constexpr std::string_view kPunctuation = "-._~:/[]!$&'()*+,;=%";
constexpr unsigned kMaxPort = 65535;

bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Only the printable ASCII characters an address may hold unescaped; '?', '#' and '@' are left
// out on purpose: paths are appended to the address, and credentials must not travel in it.
bool has_only_address_characters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) continue;
        if (kPunctuation.find(c) == std::string_view::npos) return false;
        // A percent sign needs two hex digits after it: `%2F` passes, `%2` at the end doesn't.
        if (c == '%' && (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2]))) {
            return false;
        }
    }
    return true;
}

// The scheme prefix in lower case, when `text` starts with one of `kSchemes`.
std::optional<std::string_view> scheme_of(std::string_view text) {
    for (const std::string_view scheme : kSchemes) {
        // Guards the comparison below, which reads as many characters of `text` as the scheme has.
        if (text.size() < scheme.size()) continue;
        const bool same = std::equal(
            scheme.begin(), scheme.end(), text.begin(),
            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
        if (same) return scheme;
    }
    return std::nullopt;
}

bool is_port(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number in range: an empty port, `80a`, `-1`, `0` and `65536` all
    // fail.
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port <= kMaxPort;
}

// host, [IPv6], each with an optional :port.
bool is_authority(std::string_view authority) {
    std::string_view rest = authority;
    // For `[::1]:8080` the part inside is `::1` and the rest is `:8080`; empty brackets fail.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const auto inside = authority.substr(1, close - 1);
        const bool literal = std::all_of(inside.begin(), inside.end(),
                                         [](char c) { return is_hex(c) || c == ':' || c == '.'; });
        if (!literal) return false;
        rest = authority.substr(close + 1);
        if (rest.empty()) return true;
        return rest.starts_with(':') && is_port(rest.substr(1));
    }
    if (rest.find_first_of("[]") != std::string_view::npos) return false;
    const auto colon = rest.find(':');
    if (colon == 0 || rest.empty()) return false;
    // The cut is at the first colon, so an IPv6 address without brackets fails: `fe80::1` leaves
    // `:1`, which isn't a port.
    return colon == std::string_view::npos || is_port(rest.substr(colon + 1));
}

}  // namespace

std::optional<std::string> normalized_web_address(std::string_view text) {
    if (text.size() > kMaxWebAddressLength || !has_only_address_characters(text)) {
        return std::nullopt;
    }
    const auto scheme = scheme_of(text);
    if (!scheme) return std::nullopt;
    const std::string_view after_scheme = text.substr(scheme->size());
    const std::string_view authority = after_scheme.substr(0, after_scheme.find('/'));
    if (!is_authority(authority)) return std::nullopt;
    std::string_view path = after_scheme.substr(authority.size());
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string address(*scheme);
    address.append(authority).append(path);
    return address;
}

}  // namespace quillmoth::desktop
