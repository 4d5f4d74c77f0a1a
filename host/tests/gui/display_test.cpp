// What the real program shows on screen of a sketch must be the document's composite seen at the
// view's zoom: the same pixels at 100 %, the texel under each pixel above, a box-filtered
// downscale below; and after scrolling during and after a stroke no stale tiles remain. The
// screen's own pixels are read, so the web view's compositing is part of what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// After the test framework: the X headers define macros that clash with it.
#include "editor_driver.hpp"
#include "running_backend.hpp"

namespace quillmoth::gui_testing {
namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
// Overlays are found by asking the page what lies under points this far apart.
constexpr int kMaskStep = 4;

// The visible part of the display canvas: where it is in the page, where the document's corner
// is relative to it, the zoom, and which cells of it something else covers.
struct ShownView {
    double zoom = 1;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    double origin_x = 0;
    double origin_y = 0;
    std::string covered;  // one '1' or '0' per kMaskStep cell, row by row
    int columns = 0;

    [[nodiscard]] bool is_covered(int x, int y) const {
        const int column = x / kMaskStep;
        const int row = y / kMaskStep;
        for (int j = std::max(0, row - 1); j <= row + 1; ++j) {
            for (int i = std::max(0, column - 1); i <= std::min(columns - 1, column + 1); ++i) {
                const auto at = static_cast<std::size_t>(j * columns + i);
                if (at < covered.size() && covered[at] == '1') return true;
            }
        }
        return false;
    }
};

// The largest channel difference between the screen and the document at the view, over the
// pixels nothing covers, and how many pixels were compared.
struct Comparison {
    int largest = 0;
    int compared = 0;
    int worst_x = 0;
    int worst_y = 0;
};

std::ostream& operator<<(std::ostream& out, const Comparison& comparison) {
    return out << ": largest difference " << comparison.largest << " at " << comparison.worst_x
               << ", " << comparison.worst_y << " of the visible canvas; the screen is in "
               << "display-mismatch.png";
}

// At 100 % and above a pixel shows the texel under its centre; the texel on either side is
// accepted where the centre falls within a hair of a texel edge.
int sharp_difference(const Picture& document, double u, double v, int x, int y,
                     const std::vector<unsigned char>& screen, int width) {
    int best = 256;
    for (const double du : {0.0, -0.01, 0.01}) {
        for (const double dv : {0.0, -0.01, 0.01}) {
            const int tx = std::clamp(static_cast<int>(std::floor(u + du)), 0, kWidth - 1);
            const int ty = std::clamp(static_cast<int>(std::floor(v + dv)), 0, kHeight - 1);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int shown = screen[static_cast<std::size_t>((y * width + x) * 3 + c)];
                worst = std::max(worst, std::abs(shown - document.channel(tx, ty, c)));
            }
            best = std::min(best, worst);
        }
    }
    return best;
}

// Below 100 % a pixel shows the mean of the n × n texels it covers.
int box_difference(const Picture& document, double u, double v, int footprint, int x, int y,
                   const std::vector<unsigned char>& screen, int width) {
    const int x0 = static_cast<int>(std::floor(u - (footprint - 1) / 2.0));
    const int y0 = static_cast<int>(std::floor(v - (footprint - 1) / 2.0));
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int j = 0; j < footprint; ++j) {
            for (int i = 0; i < footprint; ++i) {
                sum += document.channel(std::clamp(x0 + i, 0, kWidth - 1),
                                        std::clamp(y0 + j, 0, kHeight - 1), c);
            }
        }
        const double expected = sum / (footprint * footprint);
        const int shown = screen[static_cast<std::size_t>((y * width + x) * 3 + c)];
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(shown - expected))));
    }
    return worst;
}

Comparison compare(const ShownView& view, const std::vector<unsigned char>& screen,
                   const Picture& document) {
    Comparison result;
    const int footprint = std::max(1, static_cast<int>(std::lround(1 / view.zoom)));
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const double u = (x + 0.5 - view.origin_x) / view.zoom;
            const double v = (y + 0.5 - view.origin_y) / view.zoom;
            if (u < 0 || v < 0 || u >= kWidth || v >= kHeight || view.is_covered(x, y)) continue;
            const int difference =
                view.zoom >= 1
                    ? sharp_difference(document, u, v, x, y, screen, view.width)
                    : box_difference(document, u, v, footprint, x, y, screen, view.width);
            if (difference > result.largest) {
                result.worst_x = x;
                result.worst_y = y;
            }
            result.largest = std::max(result.largest, difference);
            ++result.compared;
        }
    }
    return result;
}

class DisplayInTheProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_.emplace(home_.path() / "backend", "quillmoth-display-backend.log");
        desktop_.emplace(1440, 900, home_.path());
        app_.emplace(*desktop_, home_.path(), "quillmoth-display.log", RunningApp::binary(),
                     backend_->program_environment());
        const X11Inspector x11(desktop_->display());
        ASSERT_TRUE(poll_until([&] {
            const auto found = x11.client_window_of(app_->process().pid());
            if (found) window_ = x11.geometry(*found);
            return found.has_value();
        }));
    }

    EditorPage editor() { return EditorPage(*app_); }
    WebDriver& page() { return app_->page(); }

    // The screen position of a document point at the current zoom and scroll.
    std::pair<int, int> on_screen(double x, double y) {
        const Json at = page().execute(
            "const r = document.querySelector('[data-testid=canvas-holder]')"
            "  .getBoundingClientRect();"
            "const zoom = Number(document.querySelector('[data-zoom]').getAttribute('data-zoom'));"
            "return [r.left + arguments[0] * zoom, r.top + arguments[1] * zoom];",
            Json::array({x, y}));
        return {window_.x + static_cast<int>(std::lround(at[0].get<double>())),
                window_.y + static_cast<int>(std::lround(at[1].get<double>()))};
    }

    // A stroke through document points with the real mouse; `during` runs after its second
    // segment.
    void stroke(const std::vector<std::pair<double, double>>& points,
                const std::function<void()>& during = {}) {
        const Input input(desktop_->display());
        // The mouse reaches the page on another road than the test's scripts: the test waits
        // until the page has seen the release before it looks at the picture.
        page().execute(
            "window.qmStrokeEnded = false; window.addEventListener('pointerup', () => {"
            "  window.qmStrokeEnded = true; }, { capture: true, once: true }); return null;");
        auto [x, y] = on_screen(points.front().first, points.front().second);
        input.move(x, y);
        input.button(true);
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (i == 2 && during) during();
            const auto [to_x, to_y] = on_screen(points[i].first, points[i].second);
            constexpr int kSteps = 12;
            for (int step = 1; step <= kSteps; ++step) {
                input.move(x + (to_x - x) * step / kSteps, y + (to_y - y) * step / kSteps);
            }
            x = to_x;
            y = to_y;
        }
        input.button(false);
        EXPECT_TRUE(poll_until([&] {
            return page().execute("return window.qmStrokeEnded;") == true;
        })) << "the page did not see the end of the stroke";
        // Off the canvas, so that the brush outline does not show over it.
        input.move(window_.x + 4, window_.y + window_.height - 4);
    }

    Picture exported(const std::string& name) {
        const auto file = home_.path() / name;
        auto screen = editor();
        if (!export_png(desktop_->display(), screen, file)) {
            X11Inspector(desktop_->display())
                .save_screenshot(artifacts_dir() / "display-export.png");
            ADD_FAILURE() << "no export at " << file << "; the screen is in display-export.png";
        }
        return read_picture(file);
    }

    // Opens the zoom popover, runs `choose` in it and closes it again (it would cover the canvas).
    bool set_zoom(const std::string& choose, double zoom) {
        const std::string toggle =
            "[...document.querySelectorAll('button[aria-label^=\"Zoom \"]')]"
            "  .find((b) => /^Zoom \\d+%$/.test(b.getAttribute('aria-label')))";
        page().execute(toggle + ".click(); return null;");
        auto screen = editor();
        if (!poll_until([&] { return screen.has("[role=dialog][aria-label=Zoom]"); })) return false;
        page().execute(choose);
        if (!poll_until([&] {
                return page().execute(
                           "return Number(document.querySelector('[data-zoom]')"
                           "  .getAttribute('data-zoom'));") == zoom;
            }))
            return false;
        page().execute(toggle + ".click(); return null;");
        return poll_until([&] { return !screen.has("[role=dialog][aria-label=Zoom]"); });
    }
    bool set_zoom_preset(const std::string& preset, double zoom) {
        return set_zoom(
            "[...document.querySelectorAll('[role=dialog] button')]"
            "  .find((b) => b.textContent.trim() === '" +
                preset + "').click(); return null;",
            zoom);
    }

    void scroll_by(int dx, int dy) {
        page().execute(
            "const area = document.querySelector('[data-testid=canvas-area]');"
            "area.scrollLeft += arguments[0]; area.scrollTop += arguments[1]; return null;",
            Json::array({dx, dy}));
    }

    ShownView shown_view() {
        const Json view = page().execute(
            "const canvas = document.querySelector('[data-testid=sketch-canvas]');"
            "const area = document.querySelector('[data-testid=canvas-area]');"
            "const holder = canvas.closest('[data-canvas-holder]').getBoundingClientRect();"
            "const box = canvas.getBoundingClientRect();"
            "const a = area.getBoundingClientRect();"
            "const left = Math.ceil(Math.max(box.left, a.left));"
            "const top = Math.ceil(Math.max(box.top, a.top));"
            "const right = Math.floor(Math.min(box.right, a.left + area.clientWidth));"
            "const bottom = Math.floor(Math.min(box.bottom, a.top + area.clientHeight));"
            "const step = arguments[0]; const columns = Math.ceil((right - left) / step);"
            "let covered = '';"
            "for (let y = top; y < bottom; y += step) {"
            "  for (let x = left; x < right; x += step) {"
            "    covered += document.elementFromPoint(x + step / 2, y + step / 2) === canvas"
            "      ? '0' : '1';"
            "  }"
            "}"
            "return { zoom: Number(document.querySelector('[data-zoom]')"
            "           .getAttribute('data-zoom')),"
            "  left, top, width: right - left, height: bottom - top,"
            "  originX: holder.left - left, originY: holder.top - top, covered, columns };",
            Json::array({kMaskStep}));
        return ShownView{view.at("zoom").get<double>(),    view.at("left").get<int>(),
                         view.at("top").get<int>(),        view.at("width").get<int>(),
                         view.at("height").get<int>(),     view.at("originX").get<double>(),
                         view.at("originY").get<double>(), view.at("covered").get<std::string>(),
                         view.at("columns").get<int>()};
    }

    // The screen against the document until they agree within `tolerance` (the web view presents
    // a frame or two after the page drew it); the last comparison.
    Comparison screen_against(const Picture& document, int tolerance) {
        Comparison last;
        const X11Inspector x11(desktop_->display());
        poll_until(
            [&] {
                const ShownView view = shown_view();
                const auto screen = x11.screen_rgb(
                    {window_.x + view.left, window_.y + view.top, view.width, view.height, 0});
                last = compare(view, screen, document);
                return last.largest <= tolerance;
            },
            10);
        if (last.largest > tolerance) x11.save_screenshot(artifacts_dir() / "display-mismatch.png");
        return last;
    }
    Comparison expect_screen_shows(const Picture& document, int tolerance,
                                   const std::string& when) {
        const Comparison seen = screen_against(document, tolerance);
        EXPECT_LE(seen.largest, tolerance) << when << seen;
        return seen;
    }

    quillmoth::testing::TempDir home_;
    std::optional<RunningBackend> backend_;
    std::optional<VirtualDesktop> desktop_;
    std::optional<RunningApp> app_;
    WindowGeometry window_;
};

TEST_F(DisplayInTheProgram, ShowsTheDocumentAtEachZoomAndNoStaleTilesAfterScrolling) {
    auto screen = editor();
    ASSERT_TRUE(screen.sign_up("display@example.com"));
    ASSERT_TRUE(screen.open_new_local_sketch(kWidth, kHeight));
    // The new sketch's auto-save tip casts a shadow over the canvas that the page cannot point at.
    EXPECT_TRUE(poll_until([&] { return screen.click_button("Got it"); }, 100));
    // A wide soft stroke (gradients that a wrong filter would show) and a thin hard one.
    ASSERT_TRUE(screen.set_brush(40, 1));
    stroke({{40, 60}, {300, 200}, {560, 80}});
    ASSERT_TRUE(screen.set_brush(3, 100));
    stroke({{20, 380}, {580, 20}});
    Picture document = exported("drawn.png");
    ASSERT_EQ(document.width, kWidth);
    ASSERT_EQ(document.height, kHeight);
    ASSERT_GT(document.marked(), 1000) << "the strokes are not in the exported picture";

    struct ZoomCase {
        const char* preset;
        double zoom;
        int tolerance;
    };
    for (const ZoomCase& c :
         {ZoomCase{"100%", 1, 1}, ZoomCase{"50%", 0.5, 3}, ZoomCase{"25%", 0.25, 3}}) {
        ASSERT_TRUE(set_zoom_preset(c.preset, c.zoom)) << c.preset;
        const Comparison seen = expect_screen_shows(document, c.tolerance, c.preset);
        EXPECT_GT(seen.compared, kWidth * kHeight * c.zoom * c.zoom / 2) << c.preset;
    }

    // Near 200 % (the slider's steps do not reach it exactly), scrolled into the document.
    constexpr double kNear200 = 1.9855;
    ASSERT_TRUE(
        set_zoom("const s = document.querySelector('input[aria-label=\"Zoom level\"]');"
                 "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')"
                 "  .set.call(s, '49');"
                 "s.dispatchEvent(new Event('input', { bubbles: true })); return null;",
                 kNear200));
    scroll_by(137, 91);
    expect_screen_shows(document, 1, "scrolled");

    // A stroke scrolled in its middle, then a scroll after it: no stale pixels anywhere.
    stroke({{60, 60}, {120, 110}, {180, 80}, {230, 150}}, [&] { scroll_by(40, 25); });
    document = exported("scrolled.png");
    expect_screen_shows(document, 1, "after a stroke scrolled in its middle");
    scroll_by(-90, -30);
    expect_screen_shows(document, 1, "scrolled back after the stroke");

    app_->close_window();
    EXPECT_EQ(app_->process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
