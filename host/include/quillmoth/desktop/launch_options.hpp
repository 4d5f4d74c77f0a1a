#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmoth::desktop {

// What the command line asks for.
struct LaunchOptions {
    // `--invoke NAME [JSON-ARGS]`: run one command headless and exit (`invoke` without
    // `invoke_command` when the name is missing).
    bool invoke = false;
    std::optional<std::string> invoke_command;
    std::optional<std::string> invoke_args;
    // `--automation`: let a WebDriver session (started by WebKitWebDriver) drive the web view.
    bool automation = false;
    // `--version`: print the product name and version and exit.
    bool version = false;
    // Arguments that are URLs of the program's own scheme ("quillmoth:").
    std::vector<std::string> deep_links;
    // Everything as given, for a restart.
    std::vector<std::string> arguments;
};

// `arguments` excludes the program name. Unknown arguments are ignored.
[[nodiscard]] LaunchOptions parse_launch_options(std::span<const std::string> arguments);

// Whether `text` is a URL of one of `schemes` (compared without regard to case).
[[nodiscard]] bool is_deep_link(std::string_view text, std::span<const std::string> schemes);

}  // namespace quillmoth::desktop
