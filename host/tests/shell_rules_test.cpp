/*
 * Pins the rules the desktop shell applies to requests from its page and to its own command line.
 * The permission and opener checks report a refusal by throwing CommandError, so their tests try
 * names and addresses and look for the throw. Asset paths and launch options are worked out from
 * plain strings and come back as values, with a callback telling which assets exist.
 */
#include <gtest/gtest.h>

#include <set>

#include "quillmoth/desktop/asset_paths.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/launch_options.hpp"
#include "quillmoth/desktop/permissions.hpp"
#include "shell/shell_calls.hpp"

namespace quillmoth::desktop {
namespace {

TEST(Permissions, PageScriptsCannotMoveResizeFocusShowOrFullScreenTheWindowDirectly) {
    using shell::check_shell_call_permitted;
    for (const char* refused : {"window.set_fullscreen", "window.set_focus", "window.set_size",
                                "window.set_position", "window.show", "window.hide"}) {
        EXPECT_THROW(check_shell_call_permitted(refused), CommandError) << refused;
    }
    for (const char* allowed :
         {"window.start_dragging", "window.start_resize_dragging", "window.toggle_maximize",
          "window.close", "window.minimize", "window.is_fullscreen", "window.is_maximized",
          "dialog.save", "opener.open_url", "deep_link.get_current", "process.restart",
          "updater.check", "event.emit", "app.version"}) {
        EXPECT_NO_THROW(check_shell_call_permitted(allowed)) << allowed;
    }
    // A name that nobody granted is refused too, so a new shell call stays closed to the page
    // until it is permitted.
    EXPECT_THROW(check_shell_call_permitted("window.nonexistent"), CommandError);
    // The window commands are granted through the application's own permission.
    EXPECT_NO_THROW(check_command_permitted("desktop_window_toggle_fullscreen"));
}

TEST(Permissions, TheOpenerTakesOnlyMailTelephoneAndWebAddresses) {
    for (const char* allowed :
         {"https://example.com/a?b", "HTTP://example.com", "mailto:a@b.c", "tel:+123"}) {
        EXPECT_NO_THROW(check_opener_url(allowed)) << allowed;
    }
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "quillmoth://x",
                                "ftp://x", "smb://host/share", " https://x", "http:/x", ""}) {
        EXPECT_THROW(check_opener_url(refused), CommandError) << refused;
    }
}

TEST(AssetPaths, UnknownPathsAnswerThePage) {
    // std::less<> lets the set look up a string_view without building a std::string first.
    const std::set<std::string, std::less<>> assets{"index.html", "assets/app-1a2b.js",
                                                    "fonts/a b.woff2"};
    const auto exists = [&](std::string_view path) { return assets.count(path) > 0; };
    EXPECT_EQ(resolve_asset_path("/", exists), "index.html");
    EXPECT_EQ(resolve_asset_path("/assets/app-1a2b.js", exists), "assets/app-1a2b.js");
    // The %20 has to be decoded before the lookup, because the set holds the name with a plain
    // space.
    EXPECT_EQ(resolve_asset_path("/fonts/a%20b.woff2", exists), "fonts/a b.woff2");
    // No asset has this name, so the page is answered instead of an error.
    EXPECT_EQ(resolve_asset_path("/library/sketch/42", exists), "index.html");
    EXPECT_EQ(resolve_asset_path("/assets/../index.html", exists), "index.html");
    EXPECT_EQ(content_type_for("core.wasm"), "application/wasm");
    // The extension is compared without regard to case.
    EXPECT_EQ(content_type_for("assets/app.JS"), "text/javascript; charset=utf-8");
    EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}

TEST(LaunchOptions, SeparatesHeadlessCallsAutomationAndDeepLinks) {
    const std::vector<std::string> invoke{"--invoke", "read_local_sketch", R"({"id":"local-a"})"};
    const auto headless = parse_launch_options(invoke);
    EXPECT_EQ(headless.invoke_command, "read_local_sketch");
    EXPECT_EQ(headless.invoke_args, R"({"id":"local-a"})");

    // Without a name the call is a usage error, not a start of the program.
    const auto nameless = parse_launch_options(std::vector<std::string>{"--invoke"});
    // invoke tells that the flag was given, invoke_command whether a name followed it. Both are
    // needed to tell a malformed call from an ordinary start.
    EXPECT_TRUE(nameless.invoke);
    EXPECT_FALSE(nameless.invoke_command);

    const std::vector<std::string> desktop{"--automation", "QuillMoth://callback?code=1",
                                           "https://x", "--unknown"};
    const auto options = parse_launch_options(desktop);
    EXPECT_FALSE(options.invoke);
    EXPECT_FALSE(options.invoke_command);
    EXPECT_TRUE(options.automation);
    // The scheme matches in mixed case and the link keeps its spelling. The https address is no
    // deep link, yet it stays in arguments, which repeats the whole command line in order.
    EXPECT_EQ(options.deep_links, std::vector<std::string>{"QuillMoth://callback?code=1"});
    EXPECT_EQ(options.arguments, desktop);
    EXPECT_FALSE(options.version);
    EXPECT_TRUE(parse_launch_options(std::vector<std::string>{"--version"}).version);
}

}  // namespace
}  // namespace quillmoth::desktop
