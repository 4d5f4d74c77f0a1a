// What one display frame of a long pen or pencil stroke costs on a 4K sketch: the last frames of a
// 2,048-point stroke against its first frames (a frame must cost what its new points cost, not
// what the stroke so far costs), and against the floor of drawing the same 16 points alone. The
// same for another participant's stroke, whose batches of 16 points arrive as live events.
// Frames are timed in the thread's CPU time, steadier than wall time on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../../raster/bench/peer_ratio.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace {

namespace qe = quillmoth::engine;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kPoints = 2048;
constexpr int kPointsPerFrame = 16;
constexpr int kFrames = kPoints / kPointsPerFrame;
constexpr int kMeasuredFrames = 8;

struct Pen {
    const char* name;
    const char* tool;
    double hardness;
    bool remote;
};
constexpr Pen kPens[] = {{"soft pen", "pen", 0, false},
                         {"hard pen", "pen", 100, false},
                         {"hard pencil", "pencil", 100, false},
                         {"soft pencil", "pencil", 30, false},
                         {"remote soft pen", "pen", 0, true},
                         {"remote hard pen", "pen", 100, true},
                         {"remote hard pencil", "pencil", 100, true},
                         {"remote soft pencil", "pencil", 30, true}};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A wavy stroke across the sketch, a point every 2 to 3 pixels, as a pointer delivers it.
const std::vector<quillmoth::brush::StrokePoint>& strokePoints() {
    static const std::vector<quillmoth::brush::StrokePoint> points = [] {
        std::vector<quillmoth::brush::StrokePoint> out;
        for (int i = 0; i < kPoints; ++i) {
            quillmoth::brush::StrokePoint p;
            p.x = 200 + i * 1.6;
            p.y = 1080 + 700 * std::sin(i / 160.0) + 40 * std::sin(i / 9.0);
            p.pressure = 1;
            p.time = i * 4.0;
            out.push_back(p);
        }
        return out;
    }();
    return points;
}

struct Sketch {
    Sketch() {
        engine = std::make_unique<qe::SketchEngine>(
            kWidth, kHeight,
            qe::EnginePorts{std::make_unique<quillmoth::brush::CpuCompositor>(), scheduler, decoder,
                            random});
        engine->addLayer();
        engine->setBrushSize(60);
        engine->setColorRgb({30, 40, 200});
    }
    qe::ManualFrameScheduler scheduler;
    qe::BundledImageDecoder decoder;
    qe::SeededRandomSource random{3};
    std::unique_ptr<qe::SketchEngine> engine;
};

Sketch& sketch() {
    static Sketch s;
    return s;
}

nlohmann::json pointJson(const quillmoth::brush::StrokePoint& p) {
    return {{"x", p.x}, {"y", p.y}, {"pressure", p.pressure}, {"time", *p.time}};
}

// The remote stroke: each frame is one `stroke:points` event of 16 points, painted as it arrives.
double meanRemoteBatchSeconds(const Pen& pen, int firstMeasured, int lastFrame) {
    Sketch& s = sketch();
    const auto& points = strokePoints();
    s.engine->applyCollabStroke("stroke:begin", {{"strokeId", "bench"},
                                                 {"layerId", s.engine->activeLayerId()},
                                                 {"tool", pen.tool},
                                                 {"color", {30, 40, 200}},
                                                 {"brushSize", 60},
                                                 {"opacity", 1},
                                                 {"hardness", pen.hardness},
                                                 {"pointerType", "mouse"},
                                                 {"point", pointJson(points[0])}});
    double measured = 0;
    for (int frame = 0; frame < lastFrame; ++frame) {
        nlohmann::json batch = nlohmann::json::array();
        for (int i = std::max(1, frame * kPointsPerFrame); i < (frame + 1) * kPointsPerFrame; ++i) {
            batch.push_back(pointJson(points[static_cast<std::size_t>(i)]));
        }
        const nlohmann::json payload = {{"strokeId", "bench"}, {"points", std::move(batch)}};
        const double start = threadSeconds();
        s.engine->applyCollabStroke("stroke:points", payload);
        if (frame >= firstMeasured) measured += threadSeconds() - start;
    }
    s.engine->applyCollabStroke("stroke:cancel", {{"strokeId", "bench"}});
    s.scheduler.drain();
    return measured / (lastFrame - firstMeasured);
}

// Draws frames [0, lastFrame) of the stroke and returns the mean CPU time of the frames from
// `firstMeasured` on; the stroke is then cancelled, which leaves the layer as it was.
double meanFrameSeconds(const Pen& pen, int firstMeasured, int lastFrame) {
    if (pen.remote) return meanRemoteBatchSeconds(pen, firstMeasured, lastFrame);
    Sketch& s = sketch();
    s.engine->setTool(pen.tool);
    s.engine->setHardness(pen.hardness);
    const auto& points = strokePoints();
    s.engine->beginStroke(points[0], "mouse");
    double measured = 0;
    for (int frame = 0; frame < lastFrame; ++frame) {
        const auto from = static_cast<std::size_t>(std::max(1, frame * kPointsPerFrame));
        const auto to = static_cast<std::size_t>((frame + 1) * kPointsPerFrame);
        s.engine->addStrokePoints(std::span(points).subspan(from, to - from));
        const double start = threadSeconds();
        s.scheduler.runFrame();
        if (frame >= firstMeasured) measured += threadSeconds() - start;
    }
    s.engine->cancelStroke();
    s.scheduler.drain();
    return measured / (lastFrame - firstMeasured);
}

// Frames 1 to 8: the first incremental frames of the stroke.
void FirstFrames(benchmark::State& state, Pen pen) {
    for (auto _ : state) state.SetIterationTime(meanFrameSeconds(pen, 1, 1 + kMeasuredFrames));
}

// The last eight of the stroke's 128 frames.
void LastFrames(benchmark::State& state, Pen pen) {
    for (auto _ : state)
        state.SetIterationTime(meanFrameSeconds(pen, kFrames - kMeasuredFrames, kFrames));
}

// The floor: a stroke of 16 points drawn in its one frame.
void SixteenPointsAlone(benchmark::State& state, Pen pen) {
    for (auto _ : state) state.SetIterationTime(meanFrameSeconds(pen, 0, 1));
}

// A soft pencil's frames cost tens of milliseconds, and where its working region grows up or left
// (unmeasured frames of the last-frames run) it is drawn whole: one stroke a repetition is enough.
int iterations(const Pen& pen, const std::string& part) {
    if (part == "floor") return 20;
    return pen.tool == std::string("pencil") && pen.hardness < 100 ? 1 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Pen& pen : kPens) {
        const std::string name = pen.name;
        for (const auto& [part, run] :
             {std::pair{"first", &FirstFrames}, std::pair{"last", &LastFrames},
              std::pair{"floor", &SixteenPointsAlone}}) {
            benchmark::RegisterBenchmark((name + " 60px/" + part).c_str(), run, pen)
                ->UseManualTime()
                ->Iterations(iterations(pen, part))
                ->Unit(benchmark::kMillisecond);
        }
    }
    quillmoth::raster::bench::PeerRatioReporter reporter(true);
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    std::printf("\n%-26s %12s %12s %12s %12s %12s\n", "4K, 16 points a frame", "first ms",
                "last ms", "last/first", "floor ms", "first/floor");
    for (const Pen& pen : kPens) {
        const std::string name = std::string(pen.name) + " 60px/";
        const double first = reporter.time_of(name + "first");
        const double last = reporter.time_of(name + "last");
        const double floor = reporter.time_of(name + "floor");
        std::printf("%-26s %12.2f %12.2f %11.2fx %12.2f %11.2fx\n",
                    (name.substr(0, name.size() - 1)).c_str(), first, last, last / first, floor,
                    first / floor);
    }
    std::printf("(goal: last/first at most 1.25x)\n");
    return 0;
}
