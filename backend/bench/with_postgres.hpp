#pragma once
// Benchmarks on PostgreSQL run against a throw-away cluster: started without one, the benchmark
// starts itself again under scripts/with-postgres.sh.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quillmoth::backend::bench {

// The throw-away database's address; does not return when the benchmark has to start again
// under the cluster script (nullptr when that failed).
inline const char* postgres_url_or_restart(char** argv) {
    if (const char* url = std::getenv("QM_TEST_DATABASE_URL")) return url;
    execl(QM_WITH_POSTGRES, QM_WITH_POSTGRES, argv[0], static_cast<char*>(nullptr));
    std::perror("cannot start scripts/with-postgres.sh");
    return nullptr;
}

}  // namespace quillmoth::backend::bench
