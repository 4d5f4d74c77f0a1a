#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmoth::backend {

// Where sign-in and e-mail confirmation may send the browser back to: the program's own URL
// scheme, the loopback callback on any port, and the configured web origins. The address must be
// printable ASCII without blanks or backslashes, so nothing it carries can end a header line or
// be read as another host.
bool allowed_redirect(std::string_view url, std::span<const std::string> web_origins);

}  // namespace quillmoth::backend
