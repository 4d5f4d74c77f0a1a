// Flood fill and liquify at document scale: the fill of a 4K line-art layer against one plain
// read+write pass over the same bytes (the floor any whole-layer fill pays), and a liquify stamp
// of radius 120 on a 4K layer with its texture upload.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "../../raster/bench/peer_ratio.hpp"
#include "../src/engine_internals.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/flood_fill.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace {

namespace qe = quillmoth::engine;
namespace qr = quillmoth::raster;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// White paper with open and closed line art: ring outlines with grey anti-aliased edges on a
// 160-pixel grid, and long diagonal strokes that leave gaps, so that the fill winds around
// thousands of obstacles and grows into their fringes.
const qr::Surface& lineArt() {
    static const qr::Surface art = [] {
        qr::Surface s(kWidth, kHeight, {255, 255, 255, 255});
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = s.view().row(y);
            for (int x = 0; x < kWidth; ++x) {
                const double cx = (x % 160) - 80.0;
                const double cy = (y % 160) - 80.0;
                const double ring = std::abs(std::sqrt(cx * cx + cy * cy) - 40.0);
                const double diagonal = std::abs(((x + 2 * y) % 530) - 265.0);
                const double d = std::min(ring, (x / 530) % 2 == 0 ? diagonal : 99.0);
                if (d >= 2.5) continue;
                const auto v = static_cast<std::uint8_t>(d < 1.0 ? 0 : (d - 1.0) / 1.5 * 230);
                std::memset(row + 4 * x, v, 3);
            }
        }
        return s;
    }();
    return art;
}

void FloodFill(benchmark::State& state) {
    qr::Surface layer = lineArt();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(layer.bytes().data(), lineArt().bytes().data(), layer.bytes().size());
        state.ResumeTiming();
        qe::floodFill(layer, 1, 1, true, {200, 40, 40});
        benchmark::DoNotOptimize(layer.bytes().data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

// The floor: every byte of the layer read and written once.
void ReadWritePass(benchmark::State& state) {
    qr::Surface layer = lineArt();
    for (auto _ : state) {
        std::uint8_t* p = layer.bytes().data();
        const std::size_t n = layer.bytes().size();
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] ^ 0x5a);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

struct Document {
    Document() {
        auto cpu = std::make_unique<quillmoth::brush::CpuCompositor>();
        compositor = cpu.get();
        engine = std::make_unique<qe::SketchEngine>(
            kWidth, kHeight, qe::EnginePorts{std::move(cpu), scheduler, decoder, random});
        std::memcpy(qe::EngineInternals::mutableLayer(*engine, "layer-1")->canvas->bytes().data(),
                    lineArt().bytes().data(), lineArt().bytes().size());
        engine->syncLayer("layer-1");
    }
    qe::ManualFrameScheduler scheduler;
    qe::BundledImageDecoder decoder;
    qe::SeededRandomSource random{1};
    quillmoth::brush::CpuCompositor* compositor = nullptr;
    std::unique_ptr<qe::SketchEngine> engine;
};

// The whole fill operation: the history capture, the fill, the diff of the changed tiles and
// their upload (undone between runs, outside the timing).
void PerformFill(benchmark::State& state) {
    Document doc;
    doc.engine->setColorRgb({200, 40, 40});
    for (auto _ : state) {
        doc.engine->performFill("layer-1", 1, 1, true);
        state.PauseTiming();
        doc.engine->undo();
        doc.scheduler.drain();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

quillmoth::tools::LiquifyStamp stamp120() {
    quillmoth::tools::LiquifyStamp s;
    s.mode = quillmoth::tools::LiquifyMode::push;
    s.radius = 120;
    s.distortion = 0.5;
    s.dirX = 1;
    return s;
}

// One stamp: read, distort and write its square, upload that square to the layer texture.
void LiquifyStamp(benchmark::State& state) {
    Document doc;
    doc.engine->beginLiquifyStroke();
    double x = 1000;
    for (auto _ : state) {
        doc.engine->applyLiquify(x, 1000, stamp120());
        x = x > 2800 ? 1000 : x + 17;
    }
}

// The same stamp followed by an upload of the whole layer, as a texture kept whole is updated.
void LiquifyStampWholeUpload(benchmark::State& state) {
    Document doc;
    doc.engine->beginLiquifyStroke();
    const auto& layer = doc.engine->layers()[0];
    double x = 1000;
    for (auto _ : state) {
        doc.engine->applyLiquify(x, 1000, stamp120());
        doc.compositor->uploadFull(layer.handle, layer.canvas->bytes());
        x = x > 2800 ? 1000 : x + 17;
    }
}

BENCHMARK(FloodFill)->Name("Ours/flood fill 4K line art")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWritePass)->Name("Floor/flood fill 4K line art")->Unit(benchmark::kMillisecond);
BENCHMARK(PerformFill)->Name("Ours/performFill 4K line art")->Unit(benchmark::kMillisecond);
BENCHMARK(LiquifyStamp)->Name("Ours/liquify stamp r120 + upload")->Unit(benchmark::kMillisecond);
BENCHMARK(LiquifyStampWholeUpload)
    ->Name("WholeUpload/liquify stamp r120 + upload")
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    quillmoth::raster::bench::PeerRatioReporter reporter;
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    const double floorTime = reporter.time_of("Floor/flood fill 4K line art");
    std::printf("\n%-34s %14s %14s %10s\n", "against one read+write pass", "time", "floor",
                "x floor");
    for (const char* name : {"Ours/flood fill 4K line art", "Ours/performFill 4K line art"}) {
        const double t = reporter.time_of(name);
        std::printf(
            "%-34s %14.1f %14.1f %9.2fx%s\n", name + 5, t, floorTime, t / floorTime,
            std::string(name).find("flood") != std::string::npos ? "  (goal: at most 4x)" : "");
    }
    std::printf(
        "\nLiquify stamp uploading its square against uploading the whole layer (CPU"
        " compositor: an upload is a copy into the texture store):");
    reporter.print_ratios("Ours", "WholeUpload");
    return 0;
}
