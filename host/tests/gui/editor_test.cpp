#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "running_app.hpp"
#include "running_backend.hpp"

// After the test framework: the X headers define macros that clash with it.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace quillmoth::gui_testing {
namespace {

using quillmoth::testing::read_text;

constexpr int kCanvasWidth = 400;
constexpr int kCanvasHeight = 300;
constexpr int kLongWait = 2400;

// A real mouse and keyboard on the virtual desktop, through the X test extension.
class Input {
  public:
    explicit Input(Display* display) : display_(display) {}

    void move(int x, int y) const {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    void button(bool down) const {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    // A press, a move in small steps to the end point, a release.
    void drag(int from_x, int from_y, int to_x, int to_y) const {
        move(from_x, from_y);
        button(true);
        constexpr int kSteps = 24;
        for (int step = 1; step <= kSteps; ++step) {
            move(from_x + (to_x - from_x) * step / kSteps,
                 from_y + (to_y - from_y) * step / kSteps);
        }
        button(false);
    }
    void key(const char* keysym_name, bool shift = false, bool control = false) const {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
        const KeyCode shift_code = XKeysymToKeycode(display_, XStringToKeysym("Shift_L"));
        const KeyCode control_code = XKeysymToKeycode(display_, XStringToKeysym("Control_L"));
        if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
        if (control) XTestFakeKeyEvent(display_, control_code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (control) XTestFakeKeyEvent(display_, control_code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
        XSync(display_, False);
    }
    // Types a path: letters, digits and the few marks a temporary path holds.
    void type(const std::string& text) const {
        for (const char c : text) {
            if (c == '/') {
                key("slash");
            } else if (c == '.') {
                key("period");
            } else if (c == '-') {
                key("minus");
            } else if (c == '_') {
                key("underscore", true);
            } else {
                const std::string name(1, static_cast<char>(std::tolower(c)));
                key(name.c_str(), std::isupper(static_cast<unsigned char>(c)) != 0);
            }
        }
    }

  private:
    Display* display_;
};

std::string window_title(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string title(name);
    XFree(name);
    return title;
}

// Pixels of a PNG file as RGBA rows, and how many of them are not white.
struct Picture {
    int width = 0;
    int height = 0;
    int marked = 0;
};

Picture read_png(const std::filesystem::path& file) {
    GError* error = nullptr;
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
        gdk_pixbuf_new_from_file(file.c_str(), &error), &g_object_unref);
    if (!pixbuf) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot read " + file.string() + ": " + message);
    }
    Picture picture{gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()), 0};
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const guchar* at = pixels + y * stride + x * channels;
            if (at[0] < 200 || at[1] < 200 || at[2] < 200) ++picture.marked;
        }
    }
    return picture;
}

// The page, driven the way the tests of the other screens drive it.
class Screen {
  public:
    explicit Screen(RunningApp& app) : app_(app) {}

    bool has(const std::string& selector) {
        return app_.page().execute("return !!document.querySelector(arguments[0]);",
                                   Json::array({selector})) == true;
    }
    bool shows_text(const std::string& text) {
        return app_.page().execute("return document.body.innerText.includes(arguments[0]);",
                                   Json::array({text})) == true;
    }
    // Clicks the button (or menu row) named `text`, or else the first whose text starts with it.
    bool click_button(const std::string& text) {
        return app_.page().execute(
                   "const all = [...document.querySelectorAll('button')];"
                   "const b = all.find((node) => node.textContent.trim() === arguments[0] || "
                   "  node.getAttribute('aria-label') === arguments[0]) ?? "
                   "  all.find((node) => node.textContent.trim().startsWith(arguments[0]));"
                   "if (!b || b.disabled) return false; b.click(); return true;",
                   Json::array({text})) == true;
    }
    // Types into a field found by its accessible name, as React expects.
    void fill(const std::string& label, const std::string& value) {
        app_.page().execute(
            "const field = document.querySelector(`input[aria-label=\"${arguments[0]}\"]`) ?? "
            "  [...document.querySelectorAll('label')].find((l) => "
            "    l.textContent.includes(arguments[0]))?.querySelector('input');"
            "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
            "set.call(field, arguments[1]);"
            "field.dispatchEvent(new Event('input', { bubbles: true }));"
            "return null;",
            Json::array({label, value}));
    }
    std::string attribute(const std::string& selector, const std::string& name) {
        const Json value = app_.page().execute(
            "return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? '';",
            Json::array({selector, name}));
        return value.is_string() ? value.get<std::string>() : "";
    }
    // The canvas's top-left corner in page pixels.
    std::pair<int, int> canvas_origin() {
        const Json at = app_.page().execute(
            "const r = document.querySelector('[data-testid=sketch-canvas]')"
            "  .getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)];");
        return {at[0].get<int>(), at[1].get<int>()};
    }

  private:
    RunningApp& app_;
};

class EditorRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_.emplace(home_.path() / "backend", "quillmoth-editor-backend.log");
        desktop_.emplace(1440, 900, home_.path());
    }

    std::unique_ptr<RunningApp> start(const std::string& log_name,
                                      const std::map<std::string, std::string>& extra_env = {}) {
        auto env = backend_->program_environment();
        for (const auto& [name, value] : extra_env) env[name] = value;
        auto app = std::make_unique<RunningApp>(*desktop_, home_.path(), log_name,
                                                RunningApp::binary(), env);
        const X11Inspector screen(desktop_->display());
        window_ = None;
        EXPECT_TRUE(poll_until([&] {
            const auto found = screen.client_window_of(app->process().pid());
            if (found) window_ = *found;
            return found.has_value();
        }));
        return app;
    }

    // Screen position of a page point (the window has no frame: page and window corners meet).
    std::pair<int, int> on_screen(int page_x, int page_y) const {
        const auto at = X11Inspector(desktop_->display()).geometry(window_);
        return {at.x + page_x, at.y + page_y};
    }

    // A new account, then a new local sketch of the test's size open in the editor.
    static void sign_up_and_open_new_local_sketch(Screen& screen, const std::string& email) {
        ASSERT_TRUE(poll_until([&] { return screen.has("[data-testid=sign-in-screen]"); }));
        ASSERT_TRUE(poll_until([&] { return screen.click_button("Sign up"); }));
        screen.fill("Email", email);
        screen.fill("Password", "secret-password");
        ASSERT_TRUE(screen.click_button("Create account"));
        ASSERT_TRUE(poll_until([&] { return screen.has("[data-testid=library-screen]"); }));

        ASSERT_TRUE(poll_until([&] { return screen.click_button("Start sketching"); }, kLongWait));
        ASSERT_TRUE(poll_until([&] { return screen.click_button("Custom"); }));
        screen.fill("Width (px)", std::to_string(kCanvasWidth));
        screen.fill("Height (px)", std::to_string(kCanvasHeight));
        ASSERT_TRUE(poll_until([&] { return screen.click_button("Continue"); }));
        ASSERT_TRUE(poll_until([&] { return screen.click_button("Local"); }));
        ASSERT_TRUE(poll_until(
            [&] {
                return screen.has("[data-testid=editor-screen][data-ready=true]") &&
                       !screen.shows_text("Opening sketch…");
            },
            kLongWait))
            << "the editor did not open";
    }

    // More → png, then the native save dialog: the path is typed into its name field.
    void export_png(Screen& screen, const std::filesystem::path& target) {
        Display* display = desktop_->display();
        const X11Inspector x11(display);
        ASSERT_TRUE(poll_until([&] { return screen.click_button("More"); }));
        ASSERT_TRUE(poll_until([&] { return screen.click_button("png"); }));
        ASSERT_TRUE(poll_until(
            [&] {
                const auto active = x11.active_window();
                return active && window_title(display, *active) == "Save File";
            },
            kLongWait));
        const Input input(display);
        input.key("a", false, true);
        input.type(target.string());
        input.key("Return");
        ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(target); }, kLongWait))
            << target;
    }

    quillmoth::testing::TempDir home_;
    std::optional<RunningBackend> backend_;
    std::optional<VirtualDesktop> desktop_;
    Window window_ = None;
};

std::filesystem::path sketches_dir(const std::filesystem::path& home) {
    return home / "data" / "com.quillmoth.desktop" / "sketches";
}

std::vector<std::filesystem::path> sketch_files(const std::filesystem::path& home) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sketches_dir(home), error)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

TEST_F(EditorRoundTrip, ALocalSketchDrawnWithTheMouseIsSavedAndReopensWithTheSamePixels) {
    const auto exports = home_.path() / "exports";
    std::filesystem::create_directories(exports);
    {
        auto app = start("quillmoth-editor-1.log");
        Screen screen(*app);
        ASSERT_NO_FATAL_FAILURE(sign_up_and_open_new_local_sketch(screen, "painter@example.com"));

        // Two strokes with the default pen, drawn with the real mouse.
        const auto [left, top] = screen.canvas_origin();
        const Input input(desktop_->display());
        const auto [x0, y0] = on_screen(left + 40, top + 50);
        const auto [x1, y1] = on_screen(left + 360, top + 250);
        input.drag(x0, y0, x1, y1);
        const auto [x2, y2] = on_screen(left + 40, top + 250);
        const auto [x3, y3] = on_screen(left + 360, top + 60);
        input.drag(x2, y2, x3, y3);

        // Auto-save writes the file once the edits are in a finished save.
        const auto saved = [&] {
            return screen.attribute("[data-testid=save-button]", "data-unsaved") == "false" &&
                   screen.attribute("[data-testid=save-button]", "data-status") != "saving" &&
                   sketch_files(home_.path()).size() == 1;
        };
        ASSERT_TRUE(poll_until(saved, kLongWait)) << "the sketch was not auto-saved";
        const auto files = sketch_files(home_.path());
        ASSERT_EQ(files.size(), 1U);
        const std::string stored = read_text(files.front());
        EXPECT_NE(stored.find("\"canvas_data\":\"{"), std::string::npos);

        // The text tool takes typing at once: the press that opens its editor leaves the focus in
        // it. (The strokes are in by now, so the press cannot be taken for one of them.) Escape
        // then puts the empty text back, and a second one ends the text selection.
        ASSERT_TRUE(screen.click_button("Text"));
        const auto [tx, ty] = on_screen(left + 60, top + 150);
        input.drag(tx, ty, tx, ty);
        ASSERT_TRUE(poll_until([&] { return screen.has("textarea[aria-label=Text]"); }));
        input.type("harbour");
        EXPECT_TRUE(poll_until([&] {
            return app->page().execute(
                       "return document.querySelector('textarea[aria-label=Text]')?.value;") ==
                   "harbour";
        })) << "the first keystrokes did not reach the text editor";
        input.key("Escape");
        input.key("Escape");
        ASSERT_TRUE(poll_until([&] { return !screen.has("textarea[aria-label=Text]"); }));
        ASSERT_TRUE(poll_until(saved, kLongWait)) << "the empty text layer was not auto-saved";

        export_png(screen, exports / "drawn.png");
        app->close_window();
        EXPECT_EQ(app->process().wait_for_exit(), 0);
    }

    const Picture drawn = read_png(exports / "drawn.png");
    EXPECT_EQ(drawn.width, kCanvasWidth);
    EXPECT_EQ(drawn.height, kCanvasHeight);
    EXPECT_GT(drawn.marked, 400) << "the strokes are not in the exported picture";

    auto app = start("quillmoth-editor-2.log");
    Screen screen(*app);
    ASSERT_TRUE(poll_until(
        [&] {
            return screen.has("[data-testid=library-screen]") ||
                   screen.has("[data-testid=sign-in-screen]");
        },
        kLongWait));
    if (screen.has("[data-testid=sign-in-screen]")) {
        screen.fill("Email", "painter@example.com");
        screen.fill("Password", "secret-password");
        ASSERT_TRUE(screen.click_button("Log in"));
    }
    ASSERT_TRUE(poll_until([&] { return screen.has("[data-testid=sketch-card]"); }, kLongWait));
    (void)app->page().execute(
        "document.querySelector('[data-testid=sketch-card]').click(); return null;");
    ASSERT_TRUE(poll_until(
        [&] {
            return screen.has("[data-testid=editor-screen][data-ready=true]") &&
                   !screen.shows_text("Opening sketch…");
        },
        kLongWait));
    export_png(screen, exports / "reopened.png");

    // The same picture, byte for byte: the encoder is deterministic.
    EXPECT_EQ(read_text(exports / "reopened.png"), read_text(exports / "drawn.png"));
    const Picture reopened = read_png(exports / "reopened.png");
    EXPECT_EQ(reopened.marked, drawn.marked);

    app->close_window();
    EXPECT_EQ(app->process().wait_for_exit(), 0);
}

// The status of a public view on the backend, and its picture saved to `file` when it shows one.
int view_status(const RunningBackend& backend, const std::string& token,
                const std::filesystem::path& file = {}) {
    const HttpAnswer page = http_request(backend.port(), "GET", "/view/" + token);
    if (page.status == 200 && !file.empty()) {
        std::ofstream(file, std::ios::binary)
            << http_request(backend.port(), "GET", "/view/" + token + "/image").body;
    }
    return page.status;
}

TEST_F(EditorRoundTrip, ALocalSketchIsSharedByTheProgramItselfWhenTheWebApiIsUnreachable) {
    const auto exports = home_.path() / "exports";
    std::filesystem::create_directories(exports);
    // Nothing answers at the web base, so the page hands the publication to the program, which
    // reads the backend's settings file.
    const std::string web_base = "http://127.0.0.1:" + std::to_string(free_port());
    auto app = start(
        "quillmoth-share.log",
        {{"QUILLMOTH_WEB_BASE_URL", web_base},
         {"QUILLMOTH_PUBLISHING_ENV", (home_.path() / "backend" / "publishing.env").string()}});
    Screen screen(*app);
    ASSERT_NO_FATAL_FAILURE(sign_up_and_open_new_local_sketch(screen, "sharer@example.com"));
    const auto [left, top] = screen.canvas_origin();
    const auto [x0, y0] = on_screen(left + 40, top + 50);
    const auto [x1, y1] = on_screen(left + 360, top + 250);
    Input(desktop_->display()).drag(x0, y0, x1, y1);
    ASSERT_TRUE(poll_until(
        [&] {
            return screen.attribute("[data-testid=save-button]", "data-unsaved") == "false" &&
                   sketch_files(home_.path()).size() == 1;
        },
        kLongWait));
    export_png(screen, exports / "drawn.png");

    const auto shown_url = [&] {
        const Json url = app->page().execute(
            "return document.querySelector('[data-testid=share-url]')?.textContent ?? null;");
        return url.is_string() ? url.get<std::string>() : std::string();
    };
    ASSERT_TRUE(poll_until([&] { return screen.click_button("More"); }));
    ASSERT_TRUE(poll_until([&] { return screen.click_button("Share"); }));
    ASSERT_TRUE(poll_until([&] { return !shown_url().empty(); }, kLongWait))
        << app->page().execute("return document.querySelector('[role=dialog]')?.textContent;");
    const std::string url = shown_url();
    const std::string prefix = web_base + "/view/";
    ASSERT_EQ(url.rfind(prefix, 0), 0U) << url;
    const std::string token = url.substr(prefix.size());
    ASSERT_EQ(token.size(), 32U);

    // The still shows what the editor exports (as a JPEG, so only nearly the same pixels).
    ASSERT_EQ(view_status(*backend_, token, exports / "still.jpg"), 200);
    const Picture drawn = read_png(exports / "drawn.png");
    const Picture still = read_png(exports / "still.jpg");
    EXPECT_EQ(still.width, kCanvasWidth);
    EXPECT_EQ(still.height, kCanvasHeight);
    EXPECT_NEAR(still.marked, drawn.marked, drawn.marked / 10);

    ASSERT_TRUE(screen.click_button("Reset link"));
    ASSERT_TRUE(poll_until([&] { return screen.click_button("Reset"); }));
    ASSERT_TRUE(poll_until([&] { return !shown_url().empty() && shown_url() != url; }, kLongWait));
    EXPECT_EQ(view_status(*backend_, token), 404);
    EXPECT_EQ(view_status(*backend_, shown_url().substr(prefix.size())), 200);

    app->close_window();
    EXPECT_EQ(app->process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
