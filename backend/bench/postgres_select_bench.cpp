// Select-by-id over HTTP with the backend serving from PostgreSQL (a throw-away cluster) against
// the same on SQLite and against GET /health of the same server. Prints p50, p99, throughput and
// the ratios of the p50s.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

void print(const char* what, const Stats& stats) {
    std::printf("%-30s %10.1f %10.1f %12.0f\n", what, stats.p50_us, stats.p99_us, stats.per_second);
}

}  // namespace

int main(int, char** argv) {
    const char* url = std::getenv("QM_TEST_DATABASE_URL");
    if (!url) {
        execl(QM_WITH_POSTGRES, QM_WITH_POSTGRES, argv[0], static_cast<char*>(nullptr));
        std::perror("cannot start scripts/with-postgres.sh");
        return 1;
    }
    const auto base =
        std::filesystem::temp_directory_path() / ("qm-pg-select-bench-" + std::to_string(getpid()));
    const SelectById sqlite = measured(base / "sqlite", {});
    const SelectById postgres = measured(base / "postgres", url);
    std::filesystem::remove_all(base);
    std::printf("%-30s %10s %10s %12s\n", "request over HTTP", "p50 (us)", "p99 (us)",
                "requests/s");
    print("SQLite GET /health", sqlite.health);
    print("SQLite select by id", sqlite.select);
    print("PostgreSQL GET /health", postgres.health);
    print("PostgreSQL select by id", postgres.select);
    std::printf("PostgreSQL select p50 / SQLite select p50 = %.2fx\n",
                postgres.select.p50_us / sqlite.select.p50_us);
    std::printf("PostgreSQL select p50 / PostgreSQL /health p50 = %.2fx\n",
                postgres.select.p50_us / postgres.health.p50_us);
    std::printf("SQLite select p50 / SQLite /health p50 = %.2fx\n",
                sqlite.select.p50_us / sqlite.health.p50_us);
    return 0;
}
