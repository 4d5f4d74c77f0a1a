// Frame intervals of the real program while a real mouse draws: a thin pen and a 60 px soft
// pen on a 1000 × 1000 and a 3840 × 2160 sketch with 10 layers, against the idle interval of the
// same run. The page's frame trace (off unless its setting is on) gives each frame's breakdown.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_driver.hpp"
#include "running_backend.hpp"

namespace quillmoth::gui_testing {
namespace {

// Runs the real program on a virtual desktop, draws with a simulated mouse and prints frame
// timings from the page's own trace. For each sketch size run starts a new Bench, which signs up,
// opens a layered sketch and records idle frames, and then one stroke per brush. Each recording
// brackets its work between the trace's start and stop, and stop hands back one record per frame.
// These records go through field and percentile into report. Nothing is judged against a limit:
// the exit code only tells whether the run could be completed.
constexpr int kLayers = 10;
// With the pause below, 320 moves make a stroke last at least 320 × 8 ms = 2.56 s.
constexpr int kStrokeMoves = 320;
constexpr useconds_t kMovePause = 8000;  // a mouse reports about 125 times a second

// The brush text only goes into the printed label; size and hardness are what set the brush.
struct Case {
    int width;
    int height;
    const char* brush;
    int size;
    int hardness;
};

// Nearest-rank percentile, without interpolation, on a sorted copy. Of 10 values, 0.5 gives index
// ceil(5) - 1 = 4, the lower of the two middle ones, and 0.95 gives index ceil(9.5) - 1 = 9, the
// largest. The empty case must return first, since size() - 1 would wrap around.
double percentile(std::vector<double> values, double at) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::clamp(std::ceil(at * static_cast<double>(values.size())) - 1,
                                            0.0, static_cast<double>(values.size() - 1)));
    return values[rank];
}

std::vector<double> field(const Json& records, const char* name) {
    std::vector<double> values;
    // A record without the named number throws here, which ends the whole run in main's handler.
    for (const auto& record : records) values.push_back(record.at(name).get<double>());
    return values;
}

class Bench {
  public:
    Bench(const std::filesystem::path& home, RunningBackend& backend, const VirtualDesktop& desktop)
        : app_(desktop, home, "quillmoth-draw-frames.log", RunningApp::binary(),
               backend.program_environment()),
          editor_(app_),
          display_(desktop.display()) {}

    bool sign_up(const std::string& email) {
        // Local storage belongs to the loaded page, so the setting is written only once the
        // sign-in screen is there.
        if (!poll_until([&] { return editor_.has("[data-testid=sign-in-screen]"); })) return false;
        page().execute("localStorage.setItem('quillmoth.frameTrace', 'on'); return null;");
        return editor_.sign_up(email);
    }

    bool open_sketch(int width, int height) {
        if (!editor_.open_new_local_sketch(width, height)) return false;
        // Counting starts at 1 because the new sketch already has a layer: nine clicks make ten.
        // Polling repeats a click that found the button missing or disabled.
        for (int i = 1; i < kLayers; ++i) {
            if (!poll_until([&] { return editor_.click_button("Add layer"); })) return false;
        }
        return true;
    }

    bool set_brush(int size, int hardness) { return editor_.set_brush(size, hardness); }

    Json idle_frames() {
        page().execute("window.__QUILLMOTH_FRAME_TRACE__.start(); return null;");
        ::usleep(1'500'000);
        return page().execute("return window.__QUILLMOTH_FRAME_TRACE__.stop();");
    }

    // A press, a wave across the middle of the visible canvas at a mouse's pace, a release.
    Json stroke_frames() {
        // The visible canvas is the overlap of the scroll area and the holder, as a large sketch
        // can reach beyond the area.
        const Json box = page().execute(
            "const a = document.querySelector('[data-testid=canvas-area]').getBoundingClientRect();"
            "const c = document.querySelector('[data-testid=canvas-holder]')"
            "  .getBoundingClientRect();"
            "const l = Math.max(a.left, c.left), t = Math.max(a.top, c.top);"
            "const r = Math.min(a.right, c.right), b = Math.min(a.bottom, c.bottom);"
            "return [l, t, r - l, b - t];");
        const double left = box[0].get<double>() + window_x();
        const double top = box[1].get<double>() + window_y();
        const double width = box[2].get<double>();
        const double height = box[3].get<double>();
        const auto at = [&](int step) {
            // Over the stroke f runs from 0 to 1, so x goes from 15 % to 85 % of the width. The
            // sine swings y between 20 % and 80 % of the height, in 18 / 2π, or nearly three,
            // waves.
            const double f = static_cast<double>(step) / kStrokeMoves;
            return std::pair{static_cast<int>(left + width * (0.15 + 0.7 * f)),
                             static_cast<int>(top + height * (0.5 + 0.3 * std::sin(f * 18.0)))};
        };
        // The pointer is already in place when the trace starts, so the stroke begins with the
        // press and not with a jump across the screen.
        move(at(0));
        page().execute("window.__QUILLMOTH_FRAME_TRACE__.start(); return null;");
        Input(display_).button(true);
        for (int step = 1; step <= kStrokeMoves; ++step) {
            move(at(step));
            ::usleep(kMovePause);
        }
        // The pause after the release leaves time for the last mouse events and their frames to
        // enter the trace before it stops.
        Input(display_).button(false);
        ::usleep(100'000);
        return page().execute("return window.__QUILLMOTH_FRAME_TRACE__.stop();");
    }

  private:
    WebDriver& page() { return app_.page(); }
    // The window has no frame: page and window corners meet.
    int window_x() { return window_origin().first; }
    int window_y() { return window_origin().second; }
    std::pair<int, int> window_origin() {
        // Looked up once and kept, so the window must not move during a Bench's life. value()
        // throws if the program has no window yet.
        if (!origin_) {
            const X11Inspector screen(display_);
            const auto window = screen.client_window_of(app_.process().pid());
            const auto at = screen.geometry(window.value());
            origin_ = std::pair{at.x, at.y};
        }
        return *origin_;
    }
    void move(std::pair<int, int> at) const { Input(display_).move(at.first, at.second); }

    // Must stay declared before editor_, which keeps a reference to it and is built from it.
    RunningApp app_;
    EditorPage editor_;
    Display* display_;
    std::optional<std::pair<int, int>> origin_;
};

// The ratio compares medians: 30 ms against an idle 20 ms prints 1.50x. An idle median of 0, as
// from an empty trace, prints 0.00x instead of dividing by zero.
void report(const char* label, const Json& frames, double idle_median) {
    const auto intervals = field(frames, "interval");
    std::printf("%-34s frames %3zu  interval median %6.1f ms  p95 %6.1f ms  (%.2fx idle)\n", label,
                intervals.size(), percentile(intervals, 0.5), percentile(intervals, 0.95),
                idle_median > 0 ? percentile(intervals, 0.5) / idle_median : 0.0);
    std::printf("%34s per frame, median (p95) ms:", "");
    for (const char* name :
         {"inputDelay", "pointerWork", "engineFrame", "engineSoon", "uploadMs", "compositeMs"}) {
        const auto values = field(frames, name);
        std::printf("  %s %.1f (%.1f)", name, percentile(values, 0.5), percentile(values, 0.95));
    }
    const auto events = field(frames, "pointerEvents");
    std::printf("  events/frame %.0f\n", percentile(events, 0.5));
}

int run() {
    // A path already in the environment wins; otherwise the one compiled in is used. This has to
    // come before the backend and the program are started.
    if (std::getenv("QM_QUILLMOTH_BIN") == nullptr)
        ::setenv("QM_QUILLMOTH_BIN", QM_QUILLMOTH_BIN, 0);
    if (std::getenv("QM_BACKEND_BIN") == nullptr) ::setenv("QM_BACKEND_BIN", QM_BACKEND_BIN, 0);
    // Declared first and so destroyed last, after the backend and the desktop that use paths
    // inside it.
    const quillmoth::testing::TempDir home;
    RunningBackend backend(home.path() / "backend", "quillmoth-draw-frames-backend.log");
    const VirtualDesktop desktop(1440, 900, home.path());
    for (const auto& [width, height] : {std::pair{1000, 1000}, std::pair{3840, 2160}}) {
        // A program of its own for each size, so nothing of the last sketch stays in memory.
        const auto run_home = home.path() / ("run-" + std::to_string(width));
        std::filesystem::create_directories(run_home);
        Bench bench(run_home, backend, desktop);
        // All sizes share one backend, so the width keeps the accounts apart, as it does the
        // folders. Two sizes of equal width would collide.
        if (!bench.sign_up("bench-" + std::to_string(width) + "@example.com")) {
            std::puts("draw frames: could not sign up in the program");
            return 1;
        }
        if (!bench.open_sketch(width, height)) {
            std::printf("draw frames: could not open a %d x %d sketch\n", width, height);
            return 1;
        }
        const Json idle = bench.idle_frames();
        // Measured anew for each size, before anything is drawn, so strokes are compared with the
        // same sketch at rest.
        const double idle_median = percentile(field(idle, "interval"), 0.5);
        char label[96];
        std::snprintf(label, sizeof label, "%dx%d, %d layers, idle", width, height, kLayers);
        report(label, idle, idle_median);
        // Both brushes follow the same path in the same sketch, so the soft pen draws over the
        // thin pen's stroke.
        for (const Case& c :
             {Case{width, height, "pen", 6, 100}, Case{width, height, "soft pen", 60, 1}}) {
            if (!bench.set_brush(c.size, c.hardness)) {
                std::puts("draw frames: could not set the brush");
                return 1;
            }
            const Json frames = bench.stroke_frames();
            std::snprintf(label, sizeof label, "%dx%d, %d layers, %d px %s", width, height, kLayers,
                          c.size, c.brush);
            report(label, frames, idle_median);
        }
    }
    return 0;
}

}  // namespace
}  // namespace quillmoth::gui_testing

int main() {
    try {
        return quillmoth::gui_testing::run();
    } catch (const std::exception& error) {
        // By now the stack has unwound, so the destructors of the program, desktop and backend
        // have run.
        std::printf("draw frames: %s\n", error.what());
        return 1;
    }
}
