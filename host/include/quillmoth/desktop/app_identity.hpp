#pragma once

#include <array>
#include <string_view>

namespace quillmoth::desktop {

// URL schemes the program answers to as deep links.
inline constexpr std::array<std::string_view, 1> kDeepLinkSchemes{"quillmoth"};

// The scheme and origin under which the embedded user interface is served to the web view.
inline constexpr std::string_view kAssetScheme = "quillmoth-app";
inline constexpr std::string_view kAssetOrigin = "quillmoth-app://localhost";

// The program's version. Out of line, so that every reader takes the one text in the program's
// data (never a copy folded into code): what the program reports is what its file says.
[[nodiscard]] std::string_view program_version();

// Events delivered to the page.
inline constexpr std::string_view kDeepLinkEvent = "deep-link";
inline constexpr std::string_view kWindowResizedEvent = "window-resized";

}  // namespace quillmoth::desktop
