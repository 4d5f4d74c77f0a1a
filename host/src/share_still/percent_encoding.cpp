/*
 * Escapes text for use as a value in a URL query, byte by byte, leaving only unreserved characters
 * as they are.
 */
#include "quillmoth/share_still/percent_encoding.hpp"

namespace quillmoth::share_still {
namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encoded(std::string_view text) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that bytes above 0x7F give a valid index after the shift: the UTF-8 bytes
        // C3 A9 become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

}  // namespace quillmoth::share_still
