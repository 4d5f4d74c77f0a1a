/*
 * Checks the program's window from two sides: through its page, with scripts and invoked commands,
 * and through the X server, with geometry, window states and screen pixels. SetUpTestSuite starts
 * one program and finds its window by process id, and the cases share that session, so each must
 * undo its size, state and visibility changes before it ends. Changes can reach the X server some
 * time after a command answers, which is why the cases poll for the outcome instead of reading it
 * once.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "running_app.hpp"

namespace quillmoth::gui_testing {
namespace {

// Larger than the 1440 x 900 window in both directions, so that maximised and full screen give
// sizes that can be told apart from it.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr unsigned long kPaint = 0xFF00FFUL;  // what the page paints, to see the corners
constexpr unsigned long kDesktop = 0x000000UL;

bool has_state(const std::vector<std::string>& states, const char* state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// One desktop and one running program for all cases, which run in order and each leave the
// window as they found it (1440 x 900, not maximised, not in full screen).
class DesktopWindow : public ::testing::Test {
  protected:
    // The order of the members is the order of construction: the later ones use the earlier, and
    // destruction runs the other way, so the home folder outlives the program.
    struct Session {
        quillmoth::testing::TempDir home;
        VirtualDesktop desktop{kScreenWidth, kScreenHeight, home.path()};
        RunningApp app{desktop, home.path(), "quillmoth-window.log"};
        X11Inspector screen{desktop.display()};
        Window window = None;
    };
    // Static because GoogleTest makes a new fixture object for each case, while the program has to
    // live through all of them.
    static inline std::unique_ptr<Session> session;

    // A failed wait leaves window at None, and SetUp then fails each case instead of letting it
    // query a window that does not exist.
    static void SetUpTestSuite() {
        session = std::make_unique<Session>();
        ASSERT_TRUE(poll_until([] {
            const auto found = session->screen.client_window_of(session->app.process().pid());
            if (found) session->window = *found;
            return found.has_value();
        }));
    }

    static void TearDownTestSuite() {
        // A program that has already ended is not asked to close; otherwise closing its window
        // must end it with status 0.
        if (session && !session->app.process().exit_status()) {
            session->app.close_window();
            EXPECT_EQ(session->app.process().wait_for_exit(), 0);
        }
        session.reset();
    }

    void SetUp() override { ASSERT_TRUE(session && session->window != None); }

    WebDriver& page() { return session->app.page(); }
    X11Inspector& screen() { return session->screen; }
    WindowGeometry geometry() { return screen().geometry(session->window); }
    std::vector<std::string> states() { return screen().net_wm_state(session->window); }
    bool has_size(int width, int height) {
        const auto now = geometry();
        return now.width == width && now.height == height;
    }
    // A full-window layer of one colour over whatever the page shows, to see the corners.
    void paint_over_page() {
        // The id lets this be called again: the layer stays on the page after the first case that
        // adds it, and the next call finds it.
        ASSERT_EQ(page().execute("if (!document.getElementById('qm-paint')) {"
                                 "  const layer = document.createElement('div');"
                                 "  layer.id = 'qm-paint';"
                                 "  layer.style.cssText = 'position:fixed;inset:0;"
                                 "z-index:2147483647;background:rgb(255,0,255)';"
                                 "  document.body.appendChild(layer); }"
                                 "return true;"),
                  true);
    }
    // The window's top-left and bottom-right corner pixels show `colour`, its inside the page.
    bool corner_is(unsigned long colour) {
        // For a window at (0, 0) of 1440 x 900, right is 1439 and bottom 899. The corner samples
        // are then (1, 1) and (1438, 898). The samples at (6, 6) and the centre must show the
        // paint whatever `colour` is, so a window that is not drawn yet does not pass as one with
        // rounded corners.
        const auto at = geometry();
        const int right = at.x + at.width - 1;
        const int bottom = at.y + at.height - 1;
        return screen().screen_pixel(at.x + 1, at.y + 1) == colour &&
               screen().screen_pixel(right - 1, bottom - 1) == colour &&
               screen().screen_pixel(at.x + 6, at.y + 6) == kPaint &&
               screen().screen_pixel(at.x + at.width / 2, at.y + at.height / 2) == kPaint;
    }
};

TEST_F(DesktopWindow, OpensUndecoratedTransparentAtItsSizeAndKeepsItsMinimum) {
    ASSERT_TRUE(poll_until([&] { return has_size(1440, 900); })) << geometry().width;
    EXPECT_EQ(geometry().depth, 32);  // an alpha channel, so the desktop shows through
    EXPECT_EQ(screen().motif_decorations(session->window), 0L);
    EXPECT_EQ(page().invoke("shell:window.is_decorated"), (Json{{"ok", false}}));
    EXPECT_EQ(page().invoke("shell:window.title"), (Json{{"ok", "Quillmoth"}}));
    EXPECT_EQ(screen().min_size(session->window), (std::pair{960, 600}));

    screen().request_size(session->window, 500, 300);
    // Waits for any change first, so that a wrong minimum fails below with the size it gave.
    ASSERT_TRUE(poll_until([&] { return !has_size(1440, 900); }));
    EXPECT_TRUE(has_size(960, 600)) << geometry().width << "x" << geometry().height;
    screen().request_size(session->window, 1440, 900);
    ASSERT_TRUE(poll_until([&] { return has_size(1440, 900); }));
}

TEST_F(DesktopWindow, CornersAreRoundedAndSquareInFullScreenWhichScriptsCannotSetDirectly) {
    paint_over_page();
    EXPECT_TRUE(poll_until([&] { return corner_is(kDesktop); }));

    // The direct command must fail and also change nothing, which the next query confirms; the
    // toggle command is the way in that works.
    const Json refused = page().invoke("shell:window.set_fullscreen", {{"fullscreen", true}});
    EXPECT_TRUE(refused.contains("error")) << refused;
    EXPECT_EQ(page().invoke("shell:window.is_fullscreen"), (Json{{"ok", false}}));

    EXPECT_EQ(page().invoke("desktop_window_toggle_fullscreen"), (Json{{"ok", nullptr}}));
    ASSERT_TRUE(poll_until([&] {
        return geometry() == WindowGeometry{0, 0, kScreenWidth, kScreenHeight, 32} &&
               corner_is(kPaint);
    })) << geometry().width;
    screen().save_screenshot(artifacts_dir() / "quillmoth-fullscreen.png");
    EXPECT_EQ(page().invoke("shell:window.is_fullscreen"), (Json{{"ok", true}}));

    EXPECT_EQ(page().invoke("desktop_window_toggle_fullscreen"), (Json{{"ok", nullptr}}));
    EXPECT_TRUE(poll_until([&] { return has_size(1440, 900) && corner_is(kDesktop); }));
    screen().save_screenshot(artifacts_dir() / "quillmoth-window.png");
}

// A maximised window fills the screen to its corners, which are square; restored, round again.
TEST_F(DesktopWindow, ToggleMaximizeTwiceRestoresTheSizeAndTheCornersFollow) {
    paint_over_page();
    EXPECT_EQ(page().invoke("desktop_window_toggle_maximize"), (Json{{"ok", nullptr}}));
    ASSERT_TRUE(poll_until([&] {
        // State, width and pixels can change at different moments, so the wait ends when all three
        // agree.
        return has_state(states(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               geometry().width == kScreenWidth && corner_is(kPaint);
    })) << geometry().width;
    screen().save_screenshot(artifacts_dir() / "quillmoth-maximized.png");
    EXPECT_EQ(page().invoke("shell:window.is_maximized"), (Json{{"ok", true}}));
    EXPECT_EQ(page().invoke("desktop_window_toggle_maximize"), (Json{{"ok", nullptr}}));
    EXPECT_TRUE(poll_until([&] {
        return !has_state(states(), "_NET_WM_STATE_MAXIMIZED_VERT") && has_size(1440, 900) &&
               corner_is(kDesktop);
    }));
}

TEST_F(DesktopWindow, ASecondStartFocusesTheFirstHandsOverItsDeepLinkAndExits) {
    // The listener has to be in place before the second start, or the event would be gone by the
    // time the page is asked.
    ASSERT_EQ(page().execute("window.qmLinks = [];"
                             "window.__QUILLMOTH_INTERNALS__.listen('deep-link',"
                             "  (event) => window.qmLinks.push(event.payload));"
                             "return true;"),
              true);
    // Minimised first, so that coming back to the front is a visible effect of the second start.
    EXPECT_EQ(page().invoke("desktop_window_minimize"), (Json{{"ok", nullptr}}));
    ASSERT_TRUE(poll_until([&] { return has_state(states(), "_NET_WM_STATE_HIDDEN"); }));

    Process second({RunningApp::binary(), "quillmoth://callback?code=xyz"}, session->app.env(),
                   artifacts_dir() / "quillmoth-second.log");
    EXPECT_EQ(second.wait_for_exit(), 0);
    EXPECT_TRUE(poll_until([&] {
        return !has_state(states(), "_NET_WM_STATE_HIDDEN") &&
               screen().active_window() == session->window;
    }));
    EXPECT_TRUE(poll_until([&] {
        // The outer array is the list of events and the inner one the payload of the single event,
        // itself a list of links.
        return page().execute("return window.qmLinks;") ==
               Json::parse(R"([["quillmoth://callback?code=xyz"]])");
    })) << page().execute("return window.qmLinks;");
}

TEST_F(DesktopWindow, TheSignInCallbackReachesThePage) {
    ASSERT_EQ(page().execute("window.qmCallbacks = [];"
                             "window.__QUILLMOTH_INTERNALS__.listen('oauth-callback',"
                             "  (event) => window.qmCallbacks.push(event.payload));"
                             "return true;"),
              true);
    const std::uint16_t port = session->app.callback_port();
    const auto answer = http_request(port, "GET", "/callback?code=abc");
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("You're signed in"), std::string::npos);
    // Another path on the same port is not a callback; the list expected below has a single entry.
    EXPECT_EQ(http_request(port, "GET", "/favicon.ico").status, 404);
    const Json expected =
        Json::array({"http://127.0.0.1:" + std::to_string(port) + "/callback?code=abc"});
    EXPECT_TRUE(
        poll_until([&] { return page().execute("return window.qmCallbacks;") == expected; }));
}

}  // namespace
}  // namespace quillmoth::gui_testing
