// Document-scale costs of the engine against the plain peers that bound them: libpng for saving,
// memcmp and memcpy for history captures.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "../src/engine_internals.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/engine/tile_set.hpp"

namespace {

namespace qe = quillmoth::engine;
namespace qr = quillmoth::raster;

// Times engine operations on a five-layer 4K document and, for most of them, a plain library call
// over the same amount of pixel data. The cases share one document, built on first use, so a case
// that clears it has to undo that before it ends. The reporter at the end collects the time of
// each run by name and prints engine time divided by peer time for the listed pairs. LoadDocument
// has no peer and loads into an engine of its own.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kPaintedLayers = 5;

// Paint with soft gradients, strokes and empty areas, as a sketch has: deterministic.
void paintLayer(qr::Surface& surface, int seed) {
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            // Splits the layer into cells of 97 by 61 pixels and leaves every third one empty.
            // With seed 0 the cell at the origin gives 0 and stays empty, while the next one to
            // the right gives 1 and is painted. Another seed shifts the pattern.
            const bool painted = ((x / 97 + y / 61 + seed) % 3) != 0;
            if (!painted) continue;
            const auto r = static_cast<std::uint8_t>((x * 255) / surface.width());
            const auto g = static_cast<std::uint8_t>((y * 255) / surface.height());
            const auto b = static_cast<std::uint8_t>((x + y + seed * 40) & 0xFF);
            // Alpha runs from 128 to 255, so painted pixels are at least half opaque and many are
            // translucent.
            const auto a = static_cast<std::uint8_t>(128 + ((x ^ y) & 127));
            surface.set_pixel(x, y, qr::premultiply({r, g, b, a}));
        }
    }
}

struct Document {
    Document() {
        engine = std::make_unique<qe::SketchEngine>(
            kWidth, kHeight,
            qe::EnginePorts{std::make_unique<quillmoth::brush::CpuCompositor>(), scheduler, decoder,
                            random});
        // Starts at 1 because a new engine already has one layer: four more make the five.
        for (int i = 1; i < kPaintedLayers; ++i) engine->addLayer();
        int seed = 0;
        for (const auto& layer : engine->layers()) {
            // Paints straight into each layer's canvas, with a different seed for each so that no
            // two layers hold the same picture.
            paintLayer(*qe::EngineInternals::mutableLayer(*engine, layer.id)->canvas, seed++);
        }
    }
    // The scheduler, decoder and random source are declared before the engine, so they are
    // destroyed after it.
    qe::ManualFrameScheduler scheduler;
    qe::BundledImageDecoder decoder;
    qe::SeededRandomSource random{1};
    std::unique_ptr<qe::SketchEngine> engine;
};

// Each case calls this before its timed loop, so that building the document on the first call is
// not counted.
Document& document() {
    static Document doc;  // built once: painting 5 4K layers is not what is measured
    return doc;
}

// 3840 × 2160 × 4 × 5 = 165,888,000 bytes of raw pixels. The throughput figures refer to these,
// not to the size of the encoded document.
std::int64_t documentBytes() {
    return std::int64_t{kWidth} * kHeight * 4 * kPaintedLayers;
}

void SerializeDocument(benchmark::State& state) {
    auto& doc = document();
    for (auto _ : state) benchmark::DoNotOptimize(doc.engine->serializeDocument());
    state.SetBytesProcessed(state.iterations() * documentBytes());
}

void LibpngEncodeSamePixels(benchmark::State& state) {
    auto& doc = document();
    // Converted to straight alpha, the form PNG stores, before the timed loop, so the peer's time
    // holds the encoding but not the conversion.
    std::vector<std::vector<std::uint8_t>> straight;
    for (const auto& layer : doc.engine->layers()) {
        straight.push_back(
            qr::read_pixels(*layer.canvas, layer.canvas->bounds(), qr::AlphaForm::straight));
    }
    for (auto _ : state) {
        for (const auto& pixels : straight) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = kWidth;
            image.height = kHeight;
            image.format = PNG_FORMAT_RGBA;
            png_alloc_size_t size = 0;
            // Without a buffer the call only reports the size needed; the second call then writes
            // into a buffer of that size.
            png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
            std::vector<std::uint8_t> out(size);
            png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * documentBytes());
}

void LoadDocument(benchmark::State& state) {
    auto& doc = document();
    const std::string content = doc.engine->serializeDocument();
    qe::ManualFrameScheduler scheduler;
    qe::BundledImageDecoder decoder;
    qe::SeededRandomSource random{2};
    // A separate engine takes the loaded content, so the shared document stays as it is for the
    // later cases.
    qe::SketchEngine target(
        kWidth, kHeight,
        {std::make_unique<quillmoth::brush::CpuCompositor>(), scheduler, decoder, random});
    for (auto _ : state) {
        target.loadDocument(content);
        // Drained inside the timed loop, so that frame work left on the scheduler by a load counts
        // towards that load.
        scheduler.drain();
    }
    state.SetBytesProcessed(state.iterations() * documentBytes());
}

const qr::Surface& layerPixels() {
    return *document().engine->layers()[1].canvas;
}

void DiffPixelBuffers(benchmark::State& state) {
    const qr::Surface& before = layerPixels();
    qr::Surface after = before;
    // A stroke's worth of change across a few tiles.
    qr::SurfaceView(after).sub({1000, 800, 700, 40}).fill({1, 2, 3, 255});
    for (auto _ : state) benchmark::DoNotOptimize(qe::diffPixelBuffers(before, after));
    // Doubled because two buffers of this size are compared.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4 * 2);
}

void MemcmpSameBytes(benchmark::State& state) {
    const qr::Surface& before = layerPixels();
    const qr::Surface same = before;  // equal bytes: memcmp has to read every one of them
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::memcmp(before.bytes().data(), same.bytes().data(), before.bytes().size()));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4 * 2);
}

void ReadLayerPixels(benchmark::State& state) {
    const qr::Surface& layer = layerPixels();
    for (auto _ : state) benchmark::DoNotOptimize(qe::readLayerPixels(layer));
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void MemcpySameBytes(benchmark::State& state) {
    const qr::Surface& layer = layerPixels();
    for (auto _ : state) {
        // The buffer is allocated and zeroed anew in each iteration, so the measured time includes
        // that as well as the copy.
        std::vector<std::uint8_t> copy(layer.bytes().size());
        std::memcpy(copy.data(), layer.bytes().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void UndoRedoClearOfFiveLayers(benchmark::State& state) {
    auto& doc = document();
    // One clear outside the timing makes the history entry that the loop then undoes and redoes.
    doc.engine->clearAll();
    for (auto _ : state) {
        doc.engine->undo();
        doc.engine->redo();
    }
    // The loop ends on a redo, which leaves the layers cleared. This undo brings the paint back
    // for the cases that follow.
    doc.engine->undo();
    doc.scheduler.drain();
    state.SetBytesProcessed(state.iterations() * documentBytes() * 2);
}

// The first undo of an entry makes every restored layer's thumbnail; later ones reuse them.
void FirstUndoOfAClearOfFiveLayers(benchmark::State& state) {
    auto& doc = document();
    for (auto _ : state) {
        state.PauseTiming();
        // A new clear in each iteration makes a new history entry, so the undo timed below is
        // always the first of its entry. That undo also leaves the document painted again.
        doc.engine->clearAll();
        state.ResumeTiming();
        doc.engine->undo();
    }
    doc.scheduler.drain();
    state.SetBytesProcessed(state.iterations() * documentBytes());
}

void MemcpyFiveLayers(benchmark::State& state) {
    auto& doc = document();
    std::vector<qr::Surface> copies;
    for (std::size_t i = 0; i < doc.engine->layers().size(); ++i)
        copies.emplace_back(kWidth, kHeight);
    for (auto _ : state) {
        for (std::size_t i = 0; i < copies.size(); ++i) {
            std::memcpy(copies[i].bytes().data(), doc.engine->layers()[i].canvas->bytes().data(),
                        copies[i].bytes().size());
        }
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetBytesProcessed(state.iterations() * documentBytes());
}

void MemcpyFiveLayersTwice(benchmark::State& state) {
    auto& doc = document();
    std::vector<qr::Surface> copies;
    for (std::size_t i = 0; i < doc.engine->layers().size(); ++i)
        copies.emplace_back(kWidth, kHeight);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                std::memcpy(copies[i].bytes().data(),
                            doc.engine->layers()[i].canvas->bytes().data(),
                            copies[i].bytes().size());
            }
        }
        benchmark::DoNotOptimize(copies.data());
    }
    // Two passes over five layers, the same amount that one undo and one redo are credited with.
    state.SetBytesProcessed(state.iterations() * documentBytes() * 2);
}

// A fixed iteration count keeps the slow cases short, and it also adds a suffix such as
// "/iterations:2" to the reported name, which is why the reporter looks names up by their
// beginning.
BENCHMARK(SerializeDocument)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LibpngEncodeSamePixels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LoadDocument)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DiffPixelBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcmpSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLayerPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoRedoClearOfFiveLayers)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(MemcpyFiveLayersTwice)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(FirstUndoOfAClearOfFiveLayers)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(MemcpyFiveLayers)->Unit(benchmark::kMillisecond)->Iterations(30);

// Prints each measured case against its peer once the runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The time is per iteration and in the case's own unit. The cases are all registered in
        // milliseconds, so two of these times can be divided directly.
        for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        // The base class finishes its own output first, so that the ratios come last.
        ConsoleReporter::Finalize();
        const std::vector<std::pair<std::string, std::string>> pairs{
            {"SerializeDocument", "LibpngEncodeSamePixels"},
            {"DiffPixelBuffers", "MemcmpSameBytes"},
            {"ReadLayerPixels", "MemcpySameBytes"},
            {"UndoRedoClearOfFiveLayers", "MemcpyFiveLayersTwice"},
            {"FirstUndoOfAClearOfFiveLayers", "MemcpyFiveLayers/"}};
        for (const auto& [ours, peer] : pairs) {
            const auto a = find(ours);
            const auto b = find(peer);
            // A time of 0 means that the case did not run, for instance because a filter left it
            // out. Its pair is then skipped, which also avoids dividing by zero. Times of 60 and
            // 40 would print 1.5x.
            if (a > 0 && b > 0) {
                std::cout << ours << " / " << peer << " = " << a / b << "x\n";
            }
        }
    }

  private:
    double find(const std::string& prefix) const {
        for (const auto& [name, time] : times_) {
            // Searching backwards from position 0 can match only at the start of the name, so this
            // is a "begins with" test.
            if (name.rfind(prefix, 0) == 0) return time;
        }
        return 0;
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own options, such as filters, out of the arguments before the cases run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
