/*
 * Checks an email address and brings it to one lower-case spelling, so that different ways of
 * typing it compare equal. Blanks and one final dot are removed first, then the parts on either
 * side of the first @ are checked separately. Input that fails gives nullopt.
 */
#include "quillmoth/backend/email_address.hpp"

#include <algorithm>

namespace quillmoth::backend {
namespace {

constexpr std::size_t kMaxAddressLength = 254;
constexpr std::size_t kMaxLocalLength = 64;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::string_view kLocalSymbols = ".!#$%&'*+/=?^_`{|}~-";

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool valid_local_part(std::string_view local) {
    return !local.empty() && local.size() <= kMaxLocalLength &&
           std::all_of(local.begin(), local.end(), [](char c) {
               return ascii_alnum(c) || kLocalSymbols.find(c) != std::string_view::npos;
           });
}

bool valid_label(std::string_view label) {
    // The empty test must come first, because front and back need a character. Hyphens may stand
    // inside a label but not at its ends.
    return !label.empty() && label.size() <= kMaxLabelLength && ascii_alnum(label.front()) &&
           ascii_alnum(label.back()) && std::all_of(label.begin(), label.end(), [](char c) {
               return ascii_alnum(c) || c == '-';
           });
}

bool valid_domain(std::string_view domain) {
    while (true) {
        const auto dot = domain.find('.');
        // For "example.com" this checks "example" and then "com", where dot is npos and substr
        // takes the rest. Two dots in a row leave an empty label and fail, while a single label
        // such as "localhost" passes.
        if (!valid_label(domain.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        domain.remove_prefix(dot + 1);
    }
}

std::string_view without_blanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<std::string> normalized_email(std::string_view text) {
    std::string_view address = without_blanks(text);
    // "example.com." names the same domain as "example.com".
    if (address.ends_with('.')) address.remove_suffix(1);
    // A second @ falls into the domain, where no label accepts it.
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.size() > kMaxAddressLength ||
        !valid_local_part(address.substr(0, at)) || !valid_domain(address.substr(at + 1))) {
        return std::nullopt;
    }
    std::string normal(address);
    std::transform(normal.begin(), normal.end(), normal.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return normal;
}

}  // namespace quillmoth::backend
