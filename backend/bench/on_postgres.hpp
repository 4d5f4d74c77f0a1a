#pragma once
// For benchmarks that run against a throw-away PostgreSQL cluster: the cluster's address, after
// starting the benchmark again under scripts/with-postgres.sh when it has none yet.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "latency.hpp"

namespace quillmoth::backend::bench {

// Never returns when it starts the benchmark again; nullptr when that failed.
inline const char* postgres_url(char** argv) {
    if (const char* url = std::getenv("QM_TEST_DATABASE_URL")) return url;
    execl(QM_WITH_POSTGRES, QM_WITH_POSTGRES, argv[0], static_cast<char*>(nullptr));
    std::perror("cannot start scripts/with-postgres.sh");
    return nullptr;
}

inline void print_stats(const char* what, const Stats& stats) {
    std::printf("%-36s %10.1f %10.1f %12.0f\n", what, stats.p50_us, stats.p99_us, stats.per_second);
}

}  // namespace quillmoth::backend::bench
