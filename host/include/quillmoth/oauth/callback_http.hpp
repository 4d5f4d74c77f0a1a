#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::oauth {

inline constexpr std::uint16_t kDefaultCallbackPort = 19847;
inline constexpr std::string_view kCallbackPathPrefix = "/callback";
inline constexpr std::string_view kCallbackEvent = "oauth-callback";

// Decodes UTF-8, replacing each maximal invalid sequence with U+FFFD.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

// The request target (second word of the first line) of a request, or nothing when the first line
// has fewer than two words.
[[nodiscard]] std::optional<std::string> request_target(std::string_view request);

// Any target that starts with the callback path counts, including "/callbackX".
[[nodiscard]] bool is_callback_target(std::string_view target);

// "http://127.0.0.1:<port>" followed by the target exactly as received.
[[nodiscard]] std::string callback_url(std::uint16_t port, std::string_view target);
// The address the browser is sent back to: "http://127.0.0.1:<port>/callback".
[[nodiscard]] std::string redirect_url(std::uint16_t port);

// The complete 404 answer (64 bytes).
[[nodiscard]] std::string_view not_found_response();
// The complete 200 answer carrying the "You're signed in" page.
[[nodiscard]] std::string signed_in_response();
[[nodiscard]] std::string_view signed_in_page();

}  // namespace quillmoth::oauth
