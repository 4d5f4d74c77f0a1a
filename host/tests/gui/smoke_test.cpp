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

    X11Inspector screen(desktop.display());
    ASSERT_TRUE(
        poll_until([&] { return screen.client_window_of(app.process().pid()).has_value(); }));
    screen.save_screenshot(artifacts_dir() / "quillmoth-smoke.png");

    app.close_window();
    EXPECT_EQ(app.process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
