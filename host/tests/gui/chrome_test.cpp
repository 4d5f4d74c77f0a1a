#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "running_app.hpp"

// After the test framework: the X headers define macros that clash with it.
#include <X11/extensions/XTest.h>

namespace quillmoth::gui_testing {
namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

bool has_state(const std::vector<std::string>& states, const char* state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// A real pointer on the virtual desktop, through the X test extension.
class Pointer {
  public:
    explicit Pointer(Display* display) : display_(display) {}
    void move(int x, int y) const {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    void press() const {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XSync(display_, False);
    }
    void release() const {
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }
    void click(int x, int y) const {
        move(x, y);
        press();
        release();
    }

  private:
    Display* display_;
};

// The title bar and resize strips of the page acting on the real window, with a real pointer.
class WindowChrome : public ::testing::Test {
  protected:
    struct Session {
        quillmoth::testing::TempDir home;
        VirtualDesktop desktop{kScreenWidth, kScreenHeight, home.path()};
        RunningApp app{desktop, home.path(), "quillmoth-chrome.log"};
        X11Inspector screen{desktop.display()};
        Pointer pointer{desktop.display()};
        Window window = None;
    };
    static inline std::unique_ptr<Session> session;

    static void SetUpTestSuite() {
        session = std::make_unique<Session>();
        ASSERT_TRUE(poll_until([] {
            const auto found = session->screen.client_window_of(session->app.process().pid());
            if (found) session->window = *found;
            return found.has_value();
        }));
        // The page has drawn its title bar, the window manager has placed the window, and the
        // web view sees the pointer.
        ASSERT_TRUE(poll_until([] {
            return session->app.page().execute(
                       "if (!window.qmPointerSeen) {"
                       "  window.qmPointerSeen = false;"
                       "  document.addEventListener('pointermove', () => {"
                       "    window.qmPointerSeen = true; }, true); }"
                       R"(return !!document.querySelector('[aria-label="Close window"]');)") ==
                   true;
        }));
        ASSERT_TRUE(poll_until([] {
            const auto at = session->screen.geometry(session->window);
            return at.width == 1440 && at.height == 900;
        }));
        int nudge = 0;
        ASSERT_TRUE(poll_until([&nudge] {
            const auto at = session->screen.geometry(session->window);
            nudge = 1 - nudge;
            session->pointer.move(at.x + at.width / 2 + nudge, at.y + at.height / 2);
            return session->app.page().execute("return window.qmPointerSeen;") == true;
        }));
    }

    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override { ASSERT_TRUE(session && session->window != None); }

    WebDriver& page() { return session->app.page(); }
    const Pointer& pointer() { return session->pointer; }
    WindowGeometry geometry() { return session->screen.geometry(session->window); }
    bool maximized() {
        return has_state(session->screen.net_wm_state(session->window),
                         "_NET_WM_STATE_MAXIMIZED_VERT");
    }

    // The screen point at the centre of the element `selector` of the page, once the page has
    // been laid out for the window's present size.
    std::pair<int, int> centre_of(const std::string& selector) {
        EXPECT_TRUE(poll_until(
            [&] { return page().execute("return innerWidth;") == Json(geometry().width); }));
        const Json rect = page().execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];",
            Json::array({selector}));
        const auto at = geometry();
        return {at.x + static_cast<int>(rect[0].get<double>()),
                at.y + static_cast<int>(rect[1].get<double>())};
    }

    // Presses at (x, y) and nudges the pointer by one pixel until the window manager follows it,
    // that is until the page's drag or resize has reached the window; answers whether it did.
    bool press_and_wait_for_grab(int x, int y) {
        const auto before = geometry();
        pointer().move(x, y);
        pointer().press();
        int nudge = 0;
        return poll_until([&] {
            nudge = 1 - nudge;
            pointer().move(x + nudge, y);
            return !(geometry() == before);
        });
    }

    std::pair<int, int> pointer_position() {
        Display* display = session->desktop.display();
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x,
                      &window_y, &mask);
        return {x, y};
    }

    // Waits until the page has heard the window's new state.
    bool page_shows(const std::string& selector) {
        return poll_until([&] {
            return page().execute("return !!document.querySelector(arguments[0]);",
                                  Json::array({selector})) == true;
        });
    }
};

TEST_F(WindowChrome, TheMaximizeButtonActsOnPressAndRestores) {
    const auto [x, y] = centre_of("[aria-label=\"Maximize window\"]");
    const auto before = geometry();
    pointer().move(x, y);
    pointer().press();
    // Acting on the press: the window is maximised before the button is released.
    ASSERT_TRUE(poll_until([&] { return maximized(); }));
    pointer().release();
    ASSERT_TRUE(page_shows("[aria-label=\"Restore window\"]"));
    // Maximised: no resize strips, square corners.
    EXPECT_EQ(page().execute("return document.querySelectorAll('[data-resize-direction]').length;"),
              0);
    EXPECT_EQ(page().execute(
                  "return document.documentElement.classList.contains('desktop-window-square');"),
              true);

    const auto [rx, ry] = centre_of("[aria-label=\"Restore window\"]");
    pointer().click(rx, ry);
    // Back where it was: the presses on the buttons never started a drag.
    ASSERT_TRUE(poll_until([&] { return !maximized() && geometry() == before; }));
    ASSERT_TRUE(page_shows("[aria-label=\"Maximize window\"]"));
    EXPECT_EQ(page().execute("return document.querySelectorAll('[data-resize-direction]').length;"),
              7);
}

// The window manager takes the pointer only once it has moved a few pixels with the button held:
// one that took it at the press would also take the second press of a double click.
TEST_F(WindowChrome, TheDragAreaMovesTheWindowOnceThePointerMovesAndADoubleClickMaximizes) {
    ASSERT_EQ(page().execute("window.qmHeldMoves = 0;"
                             "document.addEventListener('pointermove', (event) => {"
                             "  if (event.buttons & 1) window.qmHeldMoves += 1; }, true);"
                             "return true;"),
              true);
    const auto [x, y] = centre_of("[data-testid=title-bar-drag]");
    const auto before = geometry();
    pointer().move(x, y);
    pointer().press();
    // Still within the threshold: the page keeps seeing the pointer, the window stays.
    int nudge = 0;
    ASSERT_TRUE(poll_until([&] {
        nudge = 1 - nudge;
        pointer().move(x + nudge, y);
        return page().execute("return window.qmHeldMoves;").get<int>() >= 3;
    }));
    EXPECT_EQ(geometry(), before);
    // Past it the window follows the pointer.
    ASSERT_TRUE(poll_until([&] {
        nudge = 1 - nudge;
        pointer().move(x + 12 + nudge, y);
        return !(geometry() == before);
    }));
    const auto grabbed = geometry();
    const auto [px, py] = pointer_position();
    for (int step = 1; step <= 10; ++step) pointer().move(px + step * 10, py + step * 5);
    pointer().release();
    // The window manager may not have caught up with the last nudge when `grabbed` was read.
    ASSERT_TRUE(poll_until([&] {
        const auto now = geometry();
        return std::abs(now.x - (grabbed.x + 100)) <= 1 && std::abs(now.y - (grabbed.y + 50)) <= 1;
    })) << grabbed.x
        << "," << grabbed.y << " -> " << geometry().x << "," << geometry().y;

    // Away from where the drag began, so that the first click starts a new multi-click.
    const auto [dx, dy] = centre_of("[data-testid=title-bar-drag]");
    ASSERT_EQ(page().execute("window.qmPresses = [];"
                             "document.addEventListener('pointerdown', (event) => {"
                             "  window.qmPresses.push(event.detail); }, true);"
                             "return true;"),
              true);
    pointer().click(dx - 40, dy);
    pointer().click(dx - 40, dy);
    ASSERT_TRUE(poll_until([&] { return maximized(); }));
    ASSERT_TRUE(page_shows("[aria-label=\"Restore window\"]"));
    EXPECT_EQ(page().execute("return window.qmPresses;"), Json::parse("[1,2]"));
    const auto [rx, ry] = centre_of("[aria-label=\"Restore window\"]");
    pointer().click(rx, ry);
    ASSERT_TRUE(poll_until([&] { return !maximized() && geometry().width == 1440; }));
    ASSERT_TRUE(page_shows("[aria-label=\"Maximize window\"]"));
}

// The window is cut to its rounded shape here (no compositor): a press on the rounded corner's
// visible pixels, next to the bottom edge, resizes both ways.
TEST_F(WindowChrome, TheBottomRightCornerResizesBothWaysAtTheRoundedCorner) {
    ASSERT_TRUE(page_shows("[data-resize-direction=SouthEast]"));
    const auto start = geometry();
    const int x = start.x + start.width - 11;
    const int y = start.y + start.height - 2;
    ASSERT_TRUE(press_and_wait_for_grab(x, y));
    const auto grabbed = geometry();
    const auto [px, py] = pointer_position();
    for (int step = 1; step <= 10; ++step) pointer().move(px - step * 4, py - step * 3);
    pointer().release();
    ASSERT_TRUE(poll_until([&] {
        const auto now = geometry();
        return std::abs(now.width - (grabbed.width - 40)) <= 1 &&
               std::abs(now.height - (grabbed.height - 30)) <= 1;
    })) << grabbed.width
        << "x" << grabbed.height << " -> " << geometry().width << "x" << geometry().height;
    session->screen.request_size(session->window, start.width, start.height);
    ASSERT_TRUE(poll_until([&] {
        const auto now = geometry();
        return now.width == start.width && now.height == start.height;
    }));
}

TEST_F(WindowChrome, TheEastStripResizesAndTheCloseButtonEndsTheProgram) {
    const auto [x, y] = centre_of("[data-resize-direction=East]");
    const int width = geometry().width;
    ASSERT_TRUE(press_and_wait_for_grab(x, y));
    for (int step = 1; step <= 10; ++step) pointer().move(x - step * 10, y);
    pointer().release();
    // The grab began with the pointer at x or one pixel right of it.
    ASSERT_TRUE(poll_until([&] { return std::abs(geometry().width - (width - 100)) <= 1; }))
        << geometry().width;

    const auto [cx, cy] = centre_of("[aria-label=\"Close window\"]");
    pointer().move(cx, cy);
    pointer().press();
    EXPECT_EQ(session->app.process().wait_for_exit(), 0);
    pointer().release();
}

}  // namespace
}  // namespace quillmoth::gui_testing
