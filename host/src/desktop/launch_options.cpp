/*
 * Sorts the command line into launch options in one pass from left to right. An argument is tested
 * against the known flags first and then as a deep link; one that matches nothing is still kept in
 * the full copy of the arguments. Deep links may occur more than once and are gathered in order.
 */
#include "quillmoth/desktop/launch_options.hpp"

#include <cctype>

#include "quillmoth/desktop/app_identity.hpp"

namespace quillmoth::desktop {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_deep_link(std::string_view text, std::span<const std::string> schemes) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    // The whole text before the first colon is compared, so a longer scheme that merely starts
    // with a known one doesn't match.
    const auto scheme = text.substr(0, colon);
    for (const auto& candidate : schemes) {
        if (equals_ignoring_case(scheme, candidate)) return true;
    }
    return false;
}

LaunchOptions parse_launch_options(std::span<const std::string> arguments) {
    LaunchOptions options;
    options.arguments.assign(arguments.begin(), arguments.end());
    const std::vector<std::string> schemes(kDeepLinkSchemes.begin(), kDeepLinkSchemes.end());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--invoke") {
            options.invoke = true;
            // The next two arguments are consumed whatever they look like: in `--invoke ping
            // --version` the last word becomes the command's arguments and doesn't set the version
            // flag.
            if (i + 1 < arguments.size()) options.invoke_command = arguments[++i];
            if (i + 1 < arguments.size()) options.invoke_args = arguments[++i];
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--automation") {
            options.automation = true;
        } else if (is_deep_link(argument, schemes)) {
            options.deep_links.push_back(argument);
        }
    }
    return options;
}

}  // namespace quillmoth::desktop
