// The brush engine against its peers: dab throughput against libmypaint drawing the same dabs
// on a surface of the same size; a long stroke drawn in full and frame by frame; the procedural
// grain texture and a seamless tile against copying the same pixels.
#include <benchmark/benchmark.h>

extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
}

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "quillmoth/brush/brush_images.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/canvas.hpp"

namespace {

namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;
using qb::OrderedJson;

constexpr int kSide = 1024;
constexpr int kDabs = 10000;
constexpr double kDabSize = 24;

qb::ResolvedBrushSettings softRound() {
    return qb::resolveBrushSettings(OrderedJson::parse(
        R"({"spacing":25,"size":24,"hardness":50,"opacity":60,"color":"#335577",
            "pressureOpacitySensitivity":false})"));
}

// A zigzag over the surface long enough for exactly kDabs dabs at a quarter of 24 px.
std::vector<qb::StrokePoint> zigzag(const qb::BrushDefinition& d, double length) {
    std::vector<qb::StrokePoint> points;
    double walked = 0;
    int row = 0;
    while (walked < length) {
        const double y = 20 + (row * 37) % (kSide - 40);
        for (const double x : {20.0, kSide - 20.0}) {
            qb::StrokePoint p;
            p.x = row % 2 == 0 ? x : kSide - x;
            p.y = y;
            p.time = static_cast<double>(points.size()) * 8;
            qb::appendBrushPoint(points, p, d);
        }
        walked = points.back().arcLength;
        ++row;
    }
    return points;
}

struct DabJob {
    qb::ResolvedBrushSettings settings = softRound();
    std::vector<qb::StrokePoint> points = zigzag(settings.definition(), kDabs * 6.0 + 12);
    std::vector<qb::DabPoint> dabs = qb::dabPlacements(points, settings, false);
};

const DabJob& dabJob() {
    static const DabJob job = [] {
        DabJob j;
        j.dabs.resize(std::min<std::size_t>(j.dabs.size(), kDabs));
        return j;
    }();
    return job;
}

void QuillmothSoftDabs(benchmark::State& state) {
    const DabJob& job = dabJob();
    // The same dabs as one stroke: trim the path to where the last dab lies.
    std::vector<qb::StrokePoint> points;
    for (const auto& p : job.points) {
        if (p.arcLength > job.dabs.back().arcLength) break;
        points.push_back(p);
    }
    qb::StrokePoint end;
    end.x = job.dabs.back().x;
    end.y = job.dabs.back().y;
    points.push_back(end);
    qr::Surface surface(kSide, kSide);
    qb::BrushRenderer renderer;
    for (auto _ : state) {
        surface.clear();
        qr::Canvas canvas(surface.view());
        renderer.renderBrushStroke(&canvas, points, job.settings, {},
                                   {std::nullopt, std::nullopt, 1U});
        benchmark::DoNotOptimize(surface.bytes().data());
    }
    state.counters["dabs"] =
        static_cast<double>(qb::dabPlacements(points, job.settings, false).size());
}

// How far one of our soft dabs reaches (its blurred edge included), measured on a drawing.
double softDabReach() {
    const qb::ResolvedBrushSettings s = softRound();
    qr::Surface surface(200, 200);
    qr::Canvas canvas(surface.view());
    std::vector<qb::StrokePoint> one(1);
    one[0].x = 100;
    one[0].y = 100;
    qb::BrushRenderer renderer;
    renderer.renderBrushStroke(&canvas, one, s);
    double reach = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (surface.pixel(x, y).a > 0)
                reach = std::max(reach, std::hypot(x + 0.5 - 100, y + 0.5 - 100));
        }
    }
    return reach;
}

// Arg 0: libmypaint's dab of the same nominal 24 px; arg 1: its dab as wide as ours really
// reaches (our soft edge is a Gaussian blur of the 24 px disc, so it covers more pixels).
void LibmypaintSoftDabs(benchmark::State& state) {
    const DabJob& job = dabJob();
    const float radius =
        state.range(0) == 0 ? static_cast<float>(kDabSize / 2) : static_cast<float>(softDabReach());
    state.counters["radius"] = radius;
    for (auto _ : state) {
        MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
        MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
        mypaint_surface_begin_atomic(s);
        for (const auto& d : job.dabs) {
            mypaint_surface_draw_dab(s, static_cast<float>(d.x), static_cast<float>(d.y), radius,
                                     0.2F, 0.33F, 0.47F, 0.6F, 0.5F, 1.0F, 1.0F, 0.0F, 0.0F, 0.0F);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(s, &roi);
        benchmark::DoNotOptimize(roi);
        mypaint_surface_unref(s);
    }
    state.counters["dabs"] = static_cast<double>(job.dabs.size());
}

// A 2,000-point stroke with a given brush.
std::vector<qb::StrokePoint> longStroke(const qb::BrushDefinition& d) {
    std::vector<qb::StrokePoint> points;
    for (int i = 0; i < 2000; ++i) {
        qb::StrokePoint p;
        const double t = i / 1999.0;
        p.x = 60 + t * 900;
        p.y = 512 + 300 * std::sin(t * 12);
        p.pressure = 0.4 + 0.5 * std::fabs(std::sin(t * 7));
        p.time = i * 4.0;
        qb::appendBrushPoint(points, p, d);
    }
    return points;
}

qb::ResolvedBrushSettings strokeBrush(bool movingGrain) {
    return qb::resolveBrushSettings(OrderedJson::parse(
        movingGrain ? R"({"spacing":15,"size":24,"texture":"grain","grainMode":"moving",
                          "grainMovement":60,"color":"#224466"})"
                    : R"({"spacing":15,"size":24,"hardness":70,"jitter":10,"color":"#224466"})"));
}

void FullStroke(benchmark::State& state) {
    const qb::ResolvedBrushSettings s = strokeBrush(state.range(0) != 0);
    const auto points = longStroke(s.definition());
    qr::Surface surface(kSide, kSide);
    qb::BrushRenderer renderer;
    for (auto _ : state) {
        surface.clear();
        qr::Canvas canvas(surface.view());
        renderer.renderBrushStroke(&canvas, points, s, {}, {std::nullopt, std::nullopt, 3U});
        benchmark::DoNotOptimize(surface.bytes().data());
    }
}

// The average cost of one display frame that brings 16 new points.
void IncrementalFrame(benchmark::State& state) {
    const qb::ResolvedBrushSettings s = strokeBrush(state.range(0) != 0);
    const auto points = longStroke(s.definition());
    qr::Surface surface(kSide, kSide);
    qb::BrushRenderer renderer;
    std::int64_t frames = 0;
    for (auto _ : state) {
        surface.clear();
        qr::Canvas canvas(surface.view());
        qb::BrushStrokeState st = qb::createBrushStrokeState(&s, std::nullopt, 3);
        for (std::size_t end = 2; end <= points.size(); end += 16) {
            st = renderer.renderBrushIncrement(&canvas, std::span(points).first(end), st, s);
            ++frames;
        }
        benchmark::DoNotOptimize(surface.bytes().data());
    }
    state.counters["frame_us"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ProceduralGrain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qb::makeProceduralGrain(100));
}

void SeamlessTile512(benchmark::State& state) {
    qr::Surface photo(512, 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const auto v = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 31) & 255);
            photo.set_pixel(x, y, {v, v, v, 255});
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(qb::makeSeamlessSurface(photo, {}));
}

// The floor of any 512 × 512 RGBA pass: copying its pixels once.
void CopyTile512(benchmark::State& state) {
    const qr::Surface photo(512, 512, {1, 2, 3, 255});
    for (auto _ : state) benchmark::DoNotOptimize(qr::Surface::copy_of(photo.view()));
}

BENCHMARK(QuillmothSoftDabs)->Unit(benchmark::kMillisecond);
BENCHMARK(LibmypaintSoftDabs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FullStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ProceduralGrain)->Unit(benchmark::kMillisecond);
BENCHMARK(SeamlessTile512)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyTile512)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // CPU time: every benchmark here runs on one thread, and the machines it runs on are
        // often shared, which inflates wall time unevenly between runs.
        // With repetitions the median stands for the benchmark; other aggregates are skipped.
        for (const auto& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const std::string name = aggregate ? run.run_name.str() : run.benchmark_name();
            times_[name] = run.GetAdjustedCPUTime();
            const auto radius = run.counters.find("radius");
            if (radius != run.counters.end()) radii_[name] = radius->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto ratio = [this](const std::string& label, const std::string& a,
                                  const std::string& b) {
            const double x = find(a);
            const double y = find(b);
            if (x > 0 && y > 0) std::cout << label << " = " << x / y << "x\n";
        };
        // Both dab runs draw the same 10,000 positions, colour, opacity 0.6 and hardness 0.5 on
        // a 1024 x 1024 surface; only libmypaint's radius differs.
        ratio("libmypaint / quillmoth CPU time, 10,000 soft 24 px dabs, libmypaint radius " +
                  radius("LibmypaintSoftDabs/0") + " px = the same nominal size (goal >= 2)",
              "LibmypaintSoftDabs/0", "QuillmothSoftDabs");
        ratio("libmypaint / quillmoth CPU time, 10,000 soft 24 px dabs, libmypaint radius " +
                  radius("LibmypaintSoftDabs/1") +
                  " px = as far as our blurred dab reaches (goal >= 2)",
              "LibmypaintSoftDabs/1", "QuillmothSoftDabs");
        ratio("dab stroke: full render / incremental at 16 points (whole stroke)", "FullStroke/0",
              "IncrementalFrame/0");
        ratio("moving grain stroke: full render / incremental at 16 points (whole stroke)",
              "FullStroke/1", "IncrementalFrame/1");
        ratio("seamless 512 x 512 tile / copying it", "SeamlessTile512", "CopyTile512");
        ratio("procedural grain texture / copying a 512 x 512 tile", "ProceduralGrain",
              "CopyTile512");
    }

  private:
    std::string radius(const std::string& prefix) const {
        for (const auto& [name, r] : radii_) {
            if (name.rfind(prefix, 0) == 0) return std::to_string(r).substr(0, 5);
        }
        return "?";
    }
    double find(const std::string& prefix) const {
        for (const auto& [name, time] : times_) {
            if (name.rfind(prefix, 0) == 0) return time;
        }
        return 0;
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> radii_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
