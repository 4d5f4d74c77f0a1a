// Select-by-id over HTTP with the backend serving from PostgreSQL (a throw-away cluster) against
// the same on SQLite and against GET /health of the same server. Prints p50, p99, throughput and
// the ratios of the p50s.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "on_postgres.hpp"
#include "select_by_id.hpp"

namespace {
using namespace quillmoth::backend::bench;

constexpr int kSamples = 10000;

SelectById measured(const std::filesystem::path& dir, const std::string& database_url) {
    SelectById stats{};
    {
        const Backend backend(dir, database_url);
        stats = measure_select_by_id(backend.port(), kSamples);
    }
    std::filesystem::remove_all(dir);
    return stats;
}

}  // namespace

int main(int, char** argv) {
    const char* url = postgres_url(argv);
    if (!url) return 1;
    const auto base =
        std::filesystem::temp_directory_path() / ("qm-pg-select-bench-" + std::to_string(getpid()));
    const SelectById sqlite = measured(base / "sqlite", {});
    const SelectById postgres = measured(base / "postgres", url);
    std::filesystem::remove_all(base);
    std::printf("%-36s %10s %10s %12s\n", "request over HTTP", "p50 (us)", "p99 (us)",
                "requests/s");
    print_stats("SQLite GET /health", sqlite.health);
    print_stats("SQLite select by id", sqlite.select);
    print_stats("PostgreSQL GET /health", postgres.health);
    print_stats("PostgreSQL select by id", postgres.select);
    std::printf("PostgreSQL select p50 / SQLite select p50 = %.2fx\n",
                postgres.select.p50_us / sqlite.select.p50_us);
    std::printf("PostgreSQL select p50 / PostgreSQL /health p50 = %.2fx\n",
                postgres.select.p50_us / postgres.health.p50_us);
    std::printf("SQLite select p50 / SQLite /health p50 = %.2fx\n",
                sqlite.select.p50_us / sqlite.health.p50_us);
    return 0;
}
