/*
 * Times a callable one call after another on a steady clock, then sorts the samples to read off
 * the median and the 99th percentile.
 */
#pragma once
// Latency of one kind of request, sampled one request at a time.
#include <algorithm>
#include <chrono>
#include <vector>

namespace quillmoth::backend::bench {

struct Stats {
    double p50_us;
    double p99_us;
    double per_second;
};

template <typename Request>
Stats measure(int samples_wanted, Request&& request) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(samples_wanted));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples_wanted; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        request(i);
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(samples.begin(), samples.end());
    // With 10000 samples these are sorted positions 5000 and 9900; at least one sample is
    // required. The rate covers the whole loop.
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100],
            samples_wanted / seconds};
}

}  // namespace quillmoth::backend::bench
