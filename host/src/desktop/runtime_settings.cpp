#include "quillmoth/desktop/runtime_settings.hpp"

#include <optional>

#include "quillmoth/desktop/web_address.hpp"

namespace quillmoth::desktop {
namespace {

// The well-formed address of `variable`, the built one when it is unset or empty, and the built
// one with a refusal when it is ill-formed.
std::string chosen_address(std::string_view variable, const std::string& built,
                           const EnvironmentLookup& lookup, std::vector<std::string>& refusals) {
    const std::string name(variable);
    const char* value = lookup(name.c_str());
    if (value == nullptr || *value == '\0') return built;
    if (auto address = normalized_web_address(value)) return std::move(*address);
    refusals.push_back(name + " is refused: it must be " + std::string(kWebAddressRule) +
                       ". Using the built address " + built + " instead.");
    return built;
}

}  // namespace

RuntimeSettingsChoice runtime_settings_from(const RuntimeSettings& built,
                                            const EnvironmentLookup& lookup) {
    RuntimeSettingsChoice choice;
    choice.settings.backend_url =
        chosen_address(kBackendUrlVariable, built.backend_url, lookup, choice.refusals);
    choice.settings.web_base_url =
        chosen_address(kWebBaseUrlVariable, built.web_base_url, lookup, choice.refusals);
    return choice;
}

std::string script_safe_json(const Json& value) {
    // ensure_ascii turns every non-ASCII character, U+2028 and U+2029 among them, into \uXXXX.
    const std::string ascii = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    std::string safe;
    safe.reserve(ascii.size());
    for (const char c : ascii) {
        // These three appear only inside JSON strings, where \u escapes mean the same.
        switch (c) {
            case '<':
                safe += "\\u003c";
                break;
            case '>':
                safe += "\\u003e";
                break;
            case '&':
                safe += "\\u0026";
                break;
            default:
                safe += c;
        }
    }
    return safe;
}

std::string runtime_settings_script(const RuntimeSettings& settings) {
    const Json values{{"backendUrl", settings.backend_url}, {"webBaseUrl", settings.web_base_url}};
    return "Object.defineProperty(window, '__QUILLMOTH_RUNTIME_SETTINGS__', { value: "
           "Object.freeze(" +
           script_safe_json(values) + ") });\n";
}

}  // namespace quillmoth::desktop
