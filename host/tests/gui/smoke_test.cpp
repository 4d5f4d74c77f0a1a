/*
 * Starts the program without a backend of its own and checks the bridge between page and host:
 * single calls, a rejected call, then a batch sent together. Afterwards it takes a screenshot once
 * the window is managed, closes the window and expects exit status 0. The later reads rely on the
 * earlier writes in the same temporary home.
 */
#include <gtest/gtest.h>

#include "running_app.hpp"

namespace quillmoth::gui_testing {
namespace {

TEST(HostSmoke, LoadsThePageAnswersTheBridgeAndExitsWhenTheWindowCloses) {
    const quillmoth::testing::TempDir home;
    const VirtualDesktop desktop(1920, 1080, home.path());
    RunningApp app(desktop, home.path(), "quillmoth-smoke.log");

    const Json sketch = Json::parse(
        R"({"id":"local-smoke","title":"Smoke","width":64,"height":48,"updated_at":"2024-05-01T00:00:00.000Z","size_bytes":2,"canvas_data":"{}"})");
    EXPECT_EQ(app.page().invoke("write_local_sketch", {{"sketch", sketch}}),
              (Json{{"ok", "local-smoke"}}));
    const Json listed = app.page().invoke("list_local_sketches");
    ASSERT_EQ(listed.at("ok").size(), 1U);
    EXPECT_EQ(listed["ok"][0]["title"], "Smoke");
    // A rejected call answers the error text.
    EXPECT_EQ(app.page().invoke("read_local_sketch", {{"id", "not-local"}}),
              (Json{{"error", "Invalid sketch id"}}));

    // Calls sent together complete one at a time in the order sent, a large byte list arrives
    // byte for byte, and a large sketch goes through whole.
    const auto exported = home.path() / "export.bin";
    // The pattern (i * 7) % 256 runs through all 256 byte values, since 7 and 256 share no factor;
    // i = 37 gives 259 % 256 = 3. Padding with spaces keeps the sketch content valid JSON at
    // 3,000,000 characters. The page itself compares that text and sends back just a flag. The
    // title "Renamed" shows that the read saw the rename sent before it.
    const Json together = app.page().execute_async(
        R"(const [path, done] = arguments;
        const invoke = window.__QUILLMOTH_INTERNALS__.invoke;
        const bytes = Array.from({ length: 70000 }, (_, i) => (i * 7) % 256);
        const content = '{"__v":1,"layers":[]}'.padEnd(3000000, ' ');
        const sketch = { id: 'local-big', title: 'Big', width: 1, height: 1,
          updated_at: '2024-06-01T00:00:00.000Z', size_bytes: 3, thumbnail: null,
          canvas_data: content };
        const order = [];
        const calls = [
          invoke('write_local_sketch', { sketch }),
          invoke('save_file', { path, data: bytes }),
          invoke('rename_local_sketch', { id: 'local-big', title: 'Renamed', updatedAt: 'z' }),
          invoke('read_local_sketch', { id: 'local-big' }),
        ].map((call, i) => call.then((value) => { order.push(i); return value; }));
        Promise.all(calls).then(
          (values) => done({ order, title: values[3].title,
                             same: values[3].canvas_data === content }),
          (error) => done({ error: String(error) }));)",
        Json::array({exported.string()}));
    EXPECT_EQ(together, (Json{{"order", {0, 1, 2, 3}}, {"title", "Renamed"}, {"same", true}}));
    std::string expected(70000, '\0');
    // Rebuilds the page's byte pattern independently, so a lost, added or altered byte makes the
    // strings differ.
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>((i * 7) % 256);
    EXPECT_EQ(quillmoth::testing::read_text(exported), expected);

    X11Inspector screen(desktop.display());
    // The window may appear later than the page, so the screenshot waits for it.
    ASSERT_TRUE(
        poll_until([&] { return screen.client_window_of(app.process().pid()).has_value(); }));
    screen.save_screenshot(artifacts_dir() / "quillmoth-smoke.png");

    app.close_window();
    EXPECT_EQ(app.process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
