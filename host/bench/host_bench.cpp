// Costs of the host's sketch files against the peers that bound them: listing large sketches
// against listing small ones (listing reads only the metadata), and writing a large sketch as the
// page sends it against writing the same file bytes plainly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "peer_ratio.hpp"
#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/app_data/local_sketch.hpp"
#include "quillmoth/app_data/local_sketch_store.hpp"
#include "quillmoth/app_data/paths.hpp"
#include "shell/bridge_call.hpp"

// Heap accounting for the peak-memory figures: every allocation of the process passes here.
namespace {
// Counts usable block sizes, not requested ones, because that is the figure that can be read again
// when a block is freed.
std::atomic<std::size_t> g_live{0};
// Highest g_live since the last reset; the write benchmarks reset it before each measured write.
std::atomic<std::size_t> g_peak{0};

void note_allocation(void* memory) {
    const std::size_t live = g_live += malloc_usable_size(memory);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored a higher one. With live 100 and peak 80, a rival store of 120 ends it.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}
}  // namespace

void* operator new(std::size_t size) {
    // malloc(0) may answer null, which would look like running out of memory, so at least one byte
    // is asked for.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    note_allocation(memory);
    return memory;
}
void operator delete(void* memory) noexcept {
    if (memory == nullptr) return;
    // The size must be read before free, while the block still exists.
    g_live -= malloc_usable_size(memory);
    std::free(memory);
}
// Calls to the sized form must pass through the same accounting, or g_live would drift upwards.
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

namespace qa = quillmoth::app_data;
namespace fs = std::filesystem;

constexpr int kSketches = 20;
// 40 << 20 is 41,943,040 bytes, and the small size below, 20 << 10, is 20,480.
constexpr std::size_t kBigContent = 40U << 20U;
constexpr std::size_t kSmallContent = 20U << 10U;

fs::path make_temp_dir() {
    // mkdtemp writes the chosen name over the six X characters, so it needs a mutable string.
    std::string pattern = (fs::temp_directory_path() / "qm-host-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

qa::LocalSketchFile sketch_of(int index, std::size_t content_bytes) {
    std::string content = R"({"__v":1,"layers":[{"id":"layer-1","data":")";
    // The 4 is the length of the closing text appended next, which makes the result exactly
    // content_bytes long. For 20,480 bytes, 43 of opening text, 20,433 of filler and 4 of closing
    // add up. The size must be at least 47, or the unsigned subtraction wraps.
    content.append(content_bytes - content.size() - 4, 'A');
    content.append("\"}]}");
    // Braced initialisers are evaluated left to right, so content.size() is taken before content
    // is moved from in the last field.
    return qa::LocalSketchFile{"local-" + std::to_string(index),
                               "Sketch " + std::to_string(index),
                               3840,
                               2160,
                               "2026-01-01T00:00:00.000Z",
                               content.size(),
                               "data:image/png;base64," + std::string(4096, 'B'),
                               std::move(content)};
}

// A data folder with `kSketches` sketches of `content_bytes` each, made once per run.
struct Library {
    // paths is built from root, so root must stay declared before it.
    explicit Library(std::size_t content_bytes) : root(make_temp_dir()), paths(root) {
        const auto dir = qa::sketches_dir(paths);
        for (int i = 0; i < kSketches; ++i) {
            // The temporary stream closes at the end of the statement, so each file is written out
            // before the next one starts.
            std::ofstream(dir / ("local-" + std::to_string(i) + ".json"), std::ios::binary)
                << qa::serialize_local_sketch(sketch_of(i, content_bytes));
        }
    }
    ~Library() { fs::remove_all(root); }
    fs::path root;
    qa::FixedPathService paths;
};

Library& big_library() {
    // Built on the first call, which happens before the timing loop starts, so creating the files
    // is not measured.
    static Library library(kBigContent);
    return library;
}
Library& small_library() {
    static Library library(kSmallContent);
    return library;
}

void ListSketches(benchmark::State& state, Library& library) {
    for (auto _ : state) benchmark::DoNotOptimize(qa::list_local_sketches(library.paths));
}
void ListBigSketches(benchmark::State& state) {
    ListSketches(state, big_library());
}
void ListSmallSketches(benchmark::State& state) {
    ListSketches(state, small_library());
}

// The envelope text exactly as the page's bridge sends it.
const std::string& write_envelope() {
    // Built once and kept. The sketch content is itself JSON text, so dump() escapes its quotes
    // inside the envelope.
    static const std::string envelope = [] {
        quillmoth::Json sketch = qa::to_json(sketch_of(1, kBigContent));
        return quillmoth::Json{{"cmd", "write_local_sketch"},
                               {"args", {{"sketch", std::move(sketch)}}},
                               {"binary", quillmoth::Json::array()}}
            .dump();
    }();
    return envelope;
}

const std::string& file_bytes() {
    static const std::string bytes = qa::serialize_local_sketch(sketch_of(1, kBigContent));
    return bytes;
}

struct PeakHeap {
    std::size_t extra = 0;
};
// The largest extra heap of any single iteration; both stay 0 if their benchmark does not run.
PeakHeap g_bridge_peak;
PeakHeap g_plain_peak;

void WriteThroughBridge(benchmark::State& state) {
    // XDG_DATA_HOME is the standard base folder for user data, so it is redirected to a temporary
    // folder before the first write.
    static const fs::path home = make_temp_dir();
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    // Fetched before the loop, so the envelope is part of the starting level and not of the extra
    // heap.
    const std::string& envelope = write_envelope();
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        // Lowering the peak to the current level makes the later difference cover this iteration
        // alone: 90 MB before and a peak of 135 MB give 45 MB extra.
        g_peak = before;
        auto call = quillmoth::shell::parse_bridge_call(envelope, {});
        const std::string answer = quillmoth::shell::answer_off_main_thread(std::move(call));
        // A refused write could look very fast, so any answer but success marks the run as an
        // error.
        if (answer != R"({"ok":"local-1"})") state.SkipWithError(answer.c_str());
        g_bridge_peak.extra = std::max(g_bridge_peak.extra, g_peak.load() - before);
    }
    // Counts the bytes of the file, not of the longer envelope, so the throughput compares
    // directly with the plain write.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes().size()));
}

void WriteFilePlainly(benchmark::State& state) {
    static const fs::path dir = make_temp_dir();
    const std::string& bytes = file_bytes();
    const auto path = dir / "local-1.json";
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        g_peak = before;
        // Truncating makes each iteration write the whole file anew; the fsync below is part of
        // the timed cost.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        qa::write_all(fd, bytes);
        ::fsync(fd);
        ::close(fd);
        g_plain_peak.extra = std::max(g_plain_peak.extra, g_peak.load() - before);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(ListBigSketches)->Unit(benchmark::kMillisecond);
BENCHMARK(ListSmallSketches)->Unit(benchmark::kMillisecond);
// A fixed iteration count adds "/iterations:5" to the benchmark's name, and main looks the times
// up by that full name, so the two must change together.
BENCHMARK(WriteThroughBridge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WriteFilePlainly)->Unit(benchmark::kMillisecond)->Iterations(5);

double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1U << 20U);
}

}  // namespace

int main(int argc, char** argv) {
    quillmoth::raster::bench::PeerRatioReporter reporter;
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    const double big = reporter.time_of("ListBigSketches");
    const double small = reporter.time_of("ListSmallSketches");
    const double bridge = reporter.time_of("WriteThroughBridge/iterations:5");
    const double plain = reporter.time_of("WriteFilePlainly/iterations:5");
    // Megabytes here are units of 1,048,576 bytes. The payload is the whole serialized file, so it
    // is somewhat larger than the 40 MB of content.
    const double payload = megabytes(file_bytes().size());
    // A time that is not above zero prints a ratio of 0.00 instead of dividing by it.
    std::printf("\nlisting %d sketches of 40 MB against %d of 20 KB: %.2fx the time (goal: 3x)\n",
                kSketches, kSketches, small > 0 ? big / small : 0.0);
    std::printf(
        "writing a %.0f MB sketch as the page sends it against a plain write: %.2fx the "
        "time\n",
        payload, plain > 0 ? bridge / plain : 0.0);
    // The factor relates extra heap to file size: 80 MB extra for a 40 MB payload would print
    // 2.00x.
    std::printf("  peak extra heap: %.1f MB (%.2fx the payload) against %.1f MB\n",
                megabytes(g_bridge_peak.extra), megabytes(g_bridge_peak.extra) / payload,
                megabytes(g_plain_peak.extra));
    return 0;
}
