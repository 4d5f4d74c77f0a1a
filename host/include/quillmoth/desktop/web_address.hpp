#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::desktop {

// Longer addresses are refused: no backend needs one, and the page copies it into every request.
inline constexpr std::size_t kMaxWebAddressLength = 2048;

// What an address given from outside must be, for messages that refuse one.
inline constexpr std::string_view kWebAddressRule =
    "an absolute http or https address of at most 2048 characters, without spaces, control "
    "characters, credentials, query or fragment";

// `text` in the form the page appends paths to (scheme in lower case, no trailing slash), or
// nothing when it does not follow `kWebAddressRule`.
[[nodiscard]] std::optional<std::string> normalized_web_address(std::string_view text);

}  // namespace quillmoth::desktop
