// Select-by-id latency of the table interface against GET /health on the same server (the
// floor). Prints p50, p99, throughput and the ratio of the p50s.
#include <cstdio>
#include <filesystem>
#include <string>

#include "select_by_id.hpp"

int main() {
    using namespace quillmoth::backend::bench;
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(getpid()));
    {
        const Backend backend(dir);
        const SelectById stats = measure_select_by_id(backend.port(), 20000);
        std::printf("%-24s %10s %10s %12s\n", "request", "p50 (us)", "p99 (us)", "requests/s");
        std::printf("%-24s %10.1f %10.1f %12.0f\n", "GET /health (floor)", stats.health.p50_us,
                    stats.health.p99_us, stats.health.per_second);
        std::printf("%-24s %10.1f %10.1f %12.0f\n", "select by id (10k rows)", stats.select.p50_us,
                    stats.select.p99_us, stats.select.per_second);
        const double ratio = stats.select.p50_us / stats.health.p50_us;
        std::printf("select-by-id p50 / health p50 = %.2fx (goal <= 2x)\n", ratio);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
