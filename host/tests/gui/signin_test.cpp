#include <gtest/gtest.h>

#include <string>

#include "running_app.hpp"
#include "running_backend.hpp"
#include "test_browser.hpp"

namespace quillmoth::gui_testing {
namespace {

using quillmoth::testing::read_text;

bool page_has(RunningApp& app, const std::string& selector) {
    return app.page().execute("return !!document.querySelector(arguments[0]);",
                              Json::array({selector})) == true;
}

TEST(HostSignIn, GoogleSignInThroughTheBrowserAndTheLoopbackListenerEndsSignedIn) {
    const quillmoth::testing::TempDir home;
    const RunningBackend backend(home.path() / "backend", "quillmoth-signin-backend.log");

    const auto opened = home.path() / "opened-url";
    install_test_browser(home.path(), opened);
    const VirtualDesktop desktop(1440, 900, home.path());
    RunningApp app(desktop, home.path(), "quillmoth-signin.log", RunningApp::binary(),
                   backend.program_environment());

    ASSERT_TRUE(poll_until([&] { return page_has(app, "[data-testid=sign-in-screen]"); }));
    (void)app.page().execute(
        "[...document.querySelectorAll('button')].find((b) => b.textContent === 'Log in with "
        "Google').click(); return true;");

    // The browser: the authorize URL leads to the consent page, whose form sends it back to the
    // loopback callback with a code.
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(opened); }));
    const std::string authorize = read_text(opened);
    const auto query_at = authorize.find('?');
    ASSERT_NE(query_at, std::string::npos) << authorize;
    EXPECT_EQ(authorize.substr(0, query_at), backend.url() + "/auth/v1/authorize");
    const auto consent =
        http_request(backend.port(), "POST", "/auth/v1/authorize/consent",
                     authorize.substr(query_at + 1) +
                         "&name=Ada+Lovelace&email=ada%40example.com&password=google-secret");
    const std::string location = header_value(consent.headers, "Location");
    const std::string prefix = "http://127.0.0.1:19847";
    ASSERT_EQ(location.substr(0, prefix.size()), prefix) << consent.status << consent.headers;
    // The program listens on its own port in tests; the path and query are what the browser sends.
    const auto callback = http_request(app.callback_port(), "GET", location.substr(prefix.size()));
    EXPECT_EQ(callback.status, 200);

    ASSERT_TRUE(poll_until([&] { return page_has(app, "[data-testid=library-screen]"); }));
    // The signed-in address is shown in the user menu, which appears once the profile is loaded.
    ASSERT_TRUE(poll_until([&] { return page_has(app, "[aria-label='User menu']"); }));
    app.page().execute(
        "document.querySelector('[aria-label=\"User menu\"]').click(); return null;");
    ASSERT_TRUE(poll_until([&] { return page_has(app, "[data-testid=signed-in-user]"); }));
    EXPECT_EQ(app.page().execute(
                  "return document.querySelector('[data-testid=signed-in-user]').textContent;"),
              "ada@example.com");
    // The sign-in finished: no verifier is kept.
    EXPECT_EQ(app.page().invoke("load_oauth_pkce"), (Json{{"ok", nullptr}}));

    app.close_window();
    EXPECT_EQ(app.process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
