#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend {

std::int64_t now_seconds();
// The current time as the one timestamp form the backend stores and answers:
// "YYYY-MM-DDTHH:MM:SS.ffffff+00:00".
std::string now_iso();
// Reads an ISO 8601 date-time (with "Z" or a numeric offset, optional fraction) and writes it in
// the stored form, so that stored times sort correctly as text. None for anything else.
std::optional<std::string> normalize_timestamp(std::string_view text);

}  // namespace quillmoth::backend
