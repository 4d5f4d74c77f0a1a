/*
 * Drives the desktop program through its real window on a virtual X display and checks what
 * becomes of a local sketch: a saved file, an exported PNG, the same picture after a restart, and
 * a public link. SetUp creates the backend and the display. start() then launches the program and
 * records its window, which on_screen() needs to turn page points into screen points for the
 * mouse. The page, the auto-save and the window manager all act in their own time, so the tests
 * poll for a state before they go on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

// After the test framework: the X headers define macros that clash with it.
#include "editor_driver.hpp"
#include "running_backend.hpp"

namespace quillmoth::gui_testing {
namespace {

using quillmoth::testing::read_text;

// The strokes use offsets of 40 to 360 across and 50 to 250 down, so they stay inside a 400 by 300
// canvas shown at full size. Keep both in step when changing the size.
constexpr int kCanvasWidth = 400;
constexpr int kCanvasHeight = 300;
// GoogleTest builds a new fixture for each test, so one test's home directory, backend and display
// are not reused by the next.
class EditorRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_.emplace(home_.path() / "backend", "quillmoth-editor-backend.log");
        // The window manager gets this path as its HOME and looks for its configuration below it,
        // not in the settings of whoever runs the tests.
        desktop_.emplace(1440, 900, home_.path());
    }

    // Launches the program and waits until the window manager lists a window with its process id.
    // A missing window is recorded with EXPECT, because ASSERT cannot be used in a function that
    // returns a value; the caller then still gets the app, with window_ left at None.
    std::unique_ptr<RunningApp> start(const std::string& log_name,
                                      const std::map<std::string, std::string>& extra_env = {}) {
        auto env = backend_->program_environment();
        // An extra variable replaces a backend variable of the same name.
        for (const auto& [name, value] : extra_env) env[name] = value;
        auto app = std::make_unique<RunningApp>(*desktop_, home_.path(), log_name,
                                                RunningApp::binary(), env);
        const X11Inspector screen(desktop_->display());
        // Forgets the window of an earlier run, so that after a restart on_screen() cannot measure
        // a window that is gone.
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
        // The position is read on each call, since the window manager decides where the window
        // stands. With the window at (100, 80), page point (40, 50) becomes (140, 130).
        const auto at = X11Inspector(desktop_->display()).geometry(window_);
        return {at.x + page_x, at.y + page_y};
    }

    // A new account, then a new local sketch of the test's size open in the editor.
    static void sign_up_and_open_new_local_sketch(EditorPage& screen, const std::string& email) {
        // A failed ASSERT returns from this helper alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(screen.sign_up(email));
        ASSERT_TRUE(screen.open_new_local_sketch(kCanvasWidth, kCanvasHeight))
            << "the editor did not open";
    }

    void export_png(EditorPage& screen, const std::filesystem::path& target) {
        // The namespace is spelled out because the plain name would find this member, which hides
        // the free function.
        ASSERT_TRUE(gui_testing::export_png(desktop_->display(), screen, target)) << target;
    }

    // Members are destroyed in reverse order: first the desktop, then the backend, and the home
    // directory last, so it outlasts the processes that use it.
    quillmoth::testing::TempDir home_;
    std::optional<RunningBackend> backend_;
    std::optional<VirtualDesktop> desktop_;
    Window window_ = None;
};

std::filesystem::path sketches_dir(const std::filesystem::path& home) {
    return home / "data" / "com.quillmoth.desktop" / "sketches";
}

// With the error code, a directory that does not exist yet gives an empty list instead of an
// exception. The polls below rely on that before the first save. The order of the files is
// unspecified.
std::vector<std::filesystem::path> sketch_files(const std::filesystem::path& home) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sketches_dir(home), error)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

// Two runs of the program share one home directory. The first draws, saves and exports; the second
// opens the stored sketch and exports again, so a difference between the two files means something
// was lost or changed on the way through storage.
TEST_F(EditorRoundTrip, ALocalSketchDrawnWithTheMouseIsSavedAndReopensWithTheSamePixels) {
    const auto exports = home_.path() / "exports";
    std::filesystem::create_directories(exports);
    {
        auto app = start("quillmoth-editor-1.log");
        EditorPage screen(*app);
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
            // No unsaved edits, no save in progress and exactly one file must hold together. The
            // same check serves again after the text edit.
            return screen.attribute("[data-testid=save-button]", "data-unsaved") == "false" &&
                   screen.attribute("[data-testid=save-button]", "data-status") != "saving" &&
                   sketch_files(home_.path()).size() == 1;
        };
        ASSERT_TRUE(poll_until(saved, kLongWait)) << "the sketch was not auto-saved";
        const auto files = sketch_files(home_.path());
        ASSERT_EQ(files.size(), 1U);
        const std::string stored = read_text(files.front());
        // The canvas is stored as JSON text inside a JSON string, hence the quote before the
        // brace. A nested object would have the brace directly after the colon and fail here.
        EXPECT_NE(stored.find("\"canvas_data\":\"{"), std::string::npos);

        // The text tool takes typing at once: the press that opens its editor leaves the focus in
        // it. (The strokes are in by now, so the press cannot be taken for one of them.) Escape
        // then puts the empty text back, and a second one ends the text selection.
        ASSERT_TRUE(screen.click_button("Text"));
        const auto [tx, ty] = on_screen(left + 60, top + 150);
        // Start and end are the same point, which makes this a click without movement.
        input.drag(tx, ty, tx, ty);
        ASSERT_TRUE(poll_until([&] { return screen.has("textarea[aria-label=Text]"); }));
        input.type("harbour");
        // The optional chaining gives no value while the text area is missing, so the comparison
        // is false and the poll tries again instead of failing on a script error.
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
        // The first process has to be gone before the second one starts on the same files.
        EXPECT_EQ(app->process().wait_for_exit(), 0);
    }

    const Picture drawn = read_picture(exports / "drawn.png");
    EXPECT_EQ(drawn.width, kCanvasWidth);
    EXPECT_EQ(drawn.height, kCanvasHeight);
    // Each stroke crosses 320 columns, so even one pixel wide the two would cover about 640
    // pixels. The limit of 400 leaves room for their crossing, yet a single stroke that thin would
    // not reach it.
    EXPECT_GT(drawn.marked(), 400) << "the strokes are not in the exported picture";

    auto app = start("quillmoth-editor-2.log");
    EditorPage screen(*app);
    // Either screen is accepted, so the test does not depend on whether the sign-in outlives a
    // restart.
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
            // Both conditions are needed before the export, which could otherwise catch a picture
            // that is still loading.
            return screen.has("[data-testid=editor-screen][data-ready=true]") &&
                   !screen.shows_text("Opening sketch…");
        },
        kLongWait));
    export_png(screen, exports / "reopened.png");

    // The same picture, byte for byte: the encoder is deterministic.
    EXPECT_EQ(read_text(exports / "reopened.png"), read_text(exports / "drawn.png"));
    const Picture reopened = read_picture(exports / "reopened.png");
    EXPECT_EQ(reopened.marked(), drawn.marked());

    app->close_window();
    EXPECT_EQ(app->process().wait_for_exit(), 0);
}

// The status of a public view on the backend, and its picture saved to `file` when it shows one.
int view_status(const RunningBackend& backend, const std::string& token,
                const std::filesystem::path& file = {}) {
    const HttpAnswer page = http_request(backend.port(), "GET", "/view/" + token);
    // The picture is fetched when the page answers 200 and a file is named; otherwise the status
    // alone is of interest.
    if (page.status == 200 && !file.empty()) {
        std::ofstream(file, std::ios::binary)
            << http_request(backend.port(), "GET", "/view/" + token + "/image").body;
    }
    return page.status;
}

// Follows one link through its life: it is created, shows the drawn picture, and stops working
// once a reset has put another in its place.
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
    EditorPage screen(*app);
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

    // An absent link arrives as JSON null and becomes an empty string, so empty means that no link
    // is shown yet.
    const auto shown_url = [&] {
        const Json url = app->page().execute(
            "return document.querySelector('[data-testid=share-url]')?.textContent ?? null;");
        return url.is_string() ? url.get<std::string>() : std::string();
    };
    // click_button() is polled because a menu entry may not be there yet; the poll ends with the
    // first click that succeeds.
    ASSERT_TRUE(poll_until([&] { return screen.click_button("More"); }));
    ASSERT_TRUE(poll_until([&] { return screen.click_button("Share"); }));
    ASSERT_TRUE(poll_until([&] { return !shown_url().empty(); }, kLongWait))
        << app->page().execute("return document.querySelector('[role=dialog]')?.textContent;");
    const std::string url = shown_url();
    const std::string prefix = web_base + "/view/";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(url.rfind(prefix, 0), 0U) << url;
    const std::string token = url.substr(prefix.size());
    // The token is cut out because the link names the dead web base, while view_status() asks the
    // backend on its own port.
    ASSERT_EQ(token.size(), 32U);

    // The still shows what the editor exports (as a JPEG, so only nearly the same pixels).
    ASSERT_EQ(view_status(*backend_, token, exports / "still.jpg"), 200);
    const Picture drawn = read_picture(exports / "drawn.png");
    const Picture still = read_picture(exports / "still.jpg");
    EXPECT_EQ(still.width, kCanvasWidth);
    EXPECT_EQ(still.height, kCanvasHeight);
    // A tenth either way is allowed: with 5000 marked pixels in the export, the still may have
    // 4500 to 5500.
    EXPECT_NEAR(still.marked(), drawn.marked(), drawn.marked() / 10);

    ASSERT_TRUE(screen.click_button("Reset link"));
    ASSERT_TRUE(poll_until([&] { return screen.click_button("Reset"); }));
    // An empty text is ruled out too, so a link that vanishes during the reset is not taken for
    // the new one.
    ASSERT_TRUE(poll_until([&] { return !shown_url().empty() && shown_url() != url; }, kLongWait));
    EXPECT_EQ(view_status(*backend_, token), 404);
    EXPECT_EQ(view_status(*backend_, shown_url().substr(prefix.size())), 200);

    app->close_window();
    EXPECT_EQ(app->process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
