#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::desktop {

// The addresses the page talks to. The build fixes defaults; the environment of the program may
// point them elsewhere when it starts (a backend on a port chosen at run time, a staging site).
struct RuntimeSettings {
    std::string backend_url;
    std::string web_base_url;
    bool operator==(const RuntimeSettings&) const = default;
};

inline constexpr std::string_view kBackendUrlVariable = "QUILLMOTH_BACKEND_URL";
inline constexpr std::string_view kWebBaseUrlVariable = "QUILLMOTH_WEB_BASE_URL";

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

struct RuntimeSettingsChoice {
    RuntimeSettings settings;
    // One message per refused variable; the refused value is never repeated in it.
    std::vector<std::string> refusals;
};

// `built` with each address whose variable is set to a well-formed address replaced by it. An empty
// variable counts as not set; an ill-formed one keeps the built address and is reported.
[[nodiscard]] RuntimeSettingsChoice runtime_settings_from(const RuntimeSettings& built,
                                                          const EnvironmentLookup& lookup);

// `value` as JSON that can stand anywhere in a script, inline or not: only ASCII, with '<', '>'
// and '&' escaped so that no "</script>" or "<!--" can appear, and U+2028/U+2029 escaped.
[[nodiscard]] std::string script_safe_json(const Json& value);

// The script, run before the page's own, that hands `settings` to the page as the read-only
// global `__QUILLMOTH_RUNTIME_SETTINGS__`.
[[nodiscard]] std::string runtime_settings_script(const RuntimeSettings& settings);

}  // namespace quillmoth::desktop
