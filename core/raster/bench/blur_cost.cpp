// Gaussian blur of a 1024 × 1024 layer at standard deviations 2, 20 and 80: the cost must not
// grow with the deviation (goal: the largest at most 1.5 × the smallest).
#include <cstdio>

#include "peer_ratio.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/filter.hpp"

namespace {

using namespace quillmoth::raster;

// Widths cycle from 4 to 12 pixels, and red climbs by 8 a stroke to 232 at i = 29, so it fits a
// byte. Nothing is random, so the three deviations blur the same picture.
Surface stroke_layer() {
    Surface s(1024, 1024);
    Canvas c(s.view());
    for (int i = 0; i < 30; ++i) {
        Path p;
        p.move_to(30.0 + i * 31, 40).quad_to({500.0, 300.0 + i * 10}, {990.0 - i * 17, 980.0});
        c.stroke(p, {4.0 + i % 9, LineCap::round, LineJoin::round},
                 Paint::solid(Rgba8{static_cast<std::uint8_t>(i * 8), 90, 200, 220}));
    }
    return s;
}

void blur(benchmark::State& state) {
    const Surface original = stroke_layer();
    Surface work = original;
    for (auto _ : state) {
        state.PauseTiming();
        // The blur works in place, so without this copy later iterations would blur an already
        // blurred layer. The clock is paused to keep the copy out of the measured time.
        work = original;
        state.ResumeTiming();
        gaussian_blur(work.view(), static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(work.bytes().data());
    }
}

BENCHMARK(blur)->Name("blur_1024/sigma")->Arg(2)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    quillmoth::raster::bench::PeerRatioReporter reporter;
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    // These strings must equal the registered name plus "/" and the argument, because time_of
    // answers 0 for a name it has not seen.
    const double small = reporter.time_of("blur_1024/sigma/2");
    const double medium = reporter.time_of("blur_1024/sigma/20");
    const double large = reporter.time_of("blur_1024/sigma/80");
    std::printf(
        "\nblur cost ratio: sigma 20 / sigma 2 = %.2f, sigma 80 / sigma 2 = %.2f (goal <= 1.5)\n",
        medium / small, large / small);
    return 0;
}
