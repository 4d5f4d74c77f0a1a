#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend {

// The one form under which an account's address is stored and looked up: surrounding blanks and
// one trailing dot of the domain removed, lower case. Answers none for what the hosted
// authentication service refuses as a malformed address: anything beyond the ASCII letters,
// digits and the few symbols an address may hold (so no markup, blanks, control characters or
// look-alike Unicode forms), an empty part, or a domain label that is not a host name.
std::optional<std::string> normalized_email(std::string_view text);

}  // namespace quillmoth::backend
