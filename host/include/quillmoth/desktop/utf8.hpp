#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmoth {

// Appends a Unicode scalar value as UTF-8.
void append_utf8(std::string& out, std::uint32_t code);

// The length of the well-formed UTF-8 sequence (of a character at or above U+0080) starting at
// `at`, or 0 when it is not well formed (overlong, surrogate, beyond U+10FFFF, cut short).
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace quillmoth
