#pragma once

// Runs pairs of benchmarks (ours against a peer library on the same work) and prints, after the
// usual table, one line per pair with both CPU times (steadier than wall time on a shared
// machine) and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quillmoth::raster::bench {

class PeerRatioReporter : public benchmark::ConsoleReporter {
  public:
    PeerRatioReporter() = default;
    // With manual time the benchmarks time their own work and that time is the one compared.
    explicit PeerRatioReporter(bool manualTime) : manual_time_(manualTime) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || !run.error_message.empty()) continue;
            // The fastest repetition: the one least disturbed by other work on the machine.
            std::string name = run.benchmark_name();
            name = name.substr(0, std::min(name.find("/iterations:"), name.find("/repeats:")));
            const double t = manual_time_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            const auto it = times_.find(name);
            if (it == times_.end() || t < it->second) times_[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Benchmarks named "<ours>/<case>" and "<peer>/<case>" are paired by case.
    void print_ratios(const std::string& ours, const std::string& peer) const {
        std::printf("\n%-34s %14s %14s %10s\n", "case", ours.c_str(), peer.c_str(), "speed-up");
        for (const auto& [name, time] : times_) {
            if (name.rfind(ours + "/", 0) != 0) continue;
            const std::string c = name.substr(ours.size() + 1);
            const auto other = times_.find(peer + "/" + c);
            if (other == times_.end()) continue;
            std::printf("%-34s %14.1f %14.1f %9.2fx\n", c.c_str(), time, other->second,
                        other->second / time);
        }
    }

    double time_of(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

  private:
    bool manual_time_ = false;
    std::map<std::string, double> times_;
};

// Initialises Google Benchmark (three repetitions unless told otherwise) and runs every
// registered benchmark with the reporter.
inline void run_all(int argc, char** argv, PeerRatioReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    bool told = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) told = true;
    }
    if (!told) args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace quillmoth::raster::bench
