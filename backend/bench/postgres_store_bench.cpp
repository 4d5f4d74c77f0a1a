// The database layer on PostgreSQL against SQLite, one request at a time over 10,000 rows:
// - select by id as a signed-in caller: PostgreSQL through the connection pool (its own
//   transaction with the caller's role and claims, row-level security), SQLite with the same
//   access rule in the statement; and the pool's floor, an empty request;
// - the same through the REST interface's table statement (`id=eq.…`: filters, typed rows) on
//   each database;
// - inserts per second from one writer against two writers with a pool each (the database's side
//   of a second backend process).
// Runs itself under scripts/with-postgres.sh when no cluster is given.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "latency.hpp"
#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"
#include "quillmoth/backend/postgres/pg_pool.hpp"
#include "quillmoth/backend/postgres/pg_table_statements.hpp"
#include "quillmoth/backend/secrets.hpp"
#include "with_postgres.hpp"

namespace {
using namespace quillmoth::backend;
using namespace quillmoth::backend::bench;
using postgres::PgConnection;
using postgres::PgPool;
using postgres::RequestCaller;

constexpr int kRows = 10000;
constexpr int kSamples = 5000;
constexpr int kWrites = 2000;
constexpr const char* kUser = "00000000-0000-4000-8000-0000000000e1";

// Fills SQLite with one user and kRows brushes that belong to it, and returns the brush ids in
// insertion order. One transaction around the loop means a single commit instead of one for each
// row.
std::vector<std::string> sqlite_ids(Database& db) {
    const std::string now = "2026-01-01T00:00:00.000000+00:00";
    std::vector<std::string> ids;
    db.transaction([&] {
        db.query(
            "INSERT INTO auth_users (id, email, provider, user_metadata, app_metadata, "
            "created_at, updated_at) VALUES (:id, 'bench@example.com', 'email', '{}', '{}', "
            ":now, :now)",
            {{"id", kUser}, {"now", now}});
        for (int i = 0; i < kRows; ++i) {
            // The sum has twelve digits for every row, which fills the last group of the UUID: row
            // 42 ends in 100000000042.
            ids.push_back("00000000-0000-4000-9000-" + std::to_string(100000000000LL + i));
            db.query(
                "INSERT INTO user_brushes (id, user_id, name, created_at, updated_at) "
                "VALUES (:id, :uid, 'b', :now, :now)",
                {{"id", ids.back()}, {"uid", kUser}, {"now", now}});
        }
    });
    return ids;
}

// The counterpart of sqlite_ids(): generate_series() yields kRows rows in a single statement, and
// the ids come back through RETURNING because this insert does not choose them itself.
std::vector<std::string> postgres_ids(PgConnection& db) {
    db.query("INSERT INTO auth.users (id, email) VALUES ($1, 'bench@example.com')",
             {std::string(kUser)});
    std::vector<std::string> ids;
    for (const auto& row : db.query("INSERT INTO user_brushes (user_id, name) SELECT $1, 'b' "
                                    "FROM generate_series(1, $2::int) RETURNING id::text",
                                    {std::string(kUser), std::to_string(kRows)})) {
        ids.push_back(*row.values.front());
    }
    return ids;
}

// Splits kWrites evenly between the writers and returns inserts per second over the whole run.
// Each writer thread has a pool to itself, so the writers meet only in the database. Two writers
// make 1000 inserts each; `writers` must divide kWrites, or fewer rows are written than the result
// counts.
double writes_per_second(const std::string& url, int writers) {
    // The claims name the same user that postgres_ids() inserts, so that user must exist before
    // this runs.
    const RequestCaller owner{RequestCaller::Role::Authenticated,
                              std::string(R"({"sub":")") + kUser + R"("})"};
    std::vector<std::unique_ptr<PgPool>> pools;
    for (int w = 0; w < writers; ++w) pools.push_back(std::make_unique<PgPool>(url, 1));
    const auto start = std::chrono::steady_clock::now();
    {
        // The threads join when this scope closes, so the clock is read only after the last insert
        // has finished.
        std::vector<std::jthread> threads;
        for (auto& pool : pools) {
            threads.emplace_back([&pool, &owner, writers] {
                for (int i = 0; i < kWrites / writers; ++i) {
                    pool->run_as(owner, [](PgConnection& db) {
                        db.query("INSERT INTO user_brushes (name) VALUES ('w')");
                    });
                }
            });
        }
    }
    return kWrites /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only the filter list is filled, with a single condition on the id; both databases get the same
// query through this helper.
RestQuery by_id(const std::string& id) {
    return RestQuery{{}, {equals("id", id)}, {}, {}, {}};
}

void print(const char* what, const Stats& stats) {
    std::printf("%-36s %10.1f %10.1f %12.0f\n", what, stats.p50_us, stats.p99_us, stats.per_second);
}

}  // namespace

int main(int, char** argv) {
    const char* url = bench::postgres_url_or_restart(argv);
    if (!url) return 1;
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-pg-bench-" + std::to_string(getpid()));
    const Table& brushes = *find_rest_table("user_brushes");
    Stats sqlite{};
    Stats sqlite_table{};
    {
        // This scope destroys the Database before its directory is removed below.
        Database db(dir);
        const auto ids = sqlite_ids(db);
        // Since kSamples is half of kRows, the modulo never wraps here and each sample reads a
        // different row.
        sqlite = measure(kSamples, [&](int i) {
            // The access rule is written into the statement as the user_id condition. The
            // PostgreSQL select further down has no such condition, since row-level security
            // applies it there.
            db.query("SELECT * FROM user_brushes AS r WHERE r.id = :id AND (r.user_id = :uid)",
                     {{"id", ids[static_cast<std::size_t>(i % kRows)]}, {"uid", kUser}});
        });
        Service service{db, load_or_create_secrets(dir), {}, {}};
        const Caller user{Caller::Role::User, kUser, {}, {}};
        sqlite_table = measure(kSamples, [&](int i) {
            select_rows(service, brushes, user, by_id(ids[static_cast<std::size_t>(i % kRows)]),
                        false);
        });
    }
    std::filesystem::remove_all(dir);

    PgConnection admin(url);
    // The schema has to be in place before postgres_ids() inserts into it.
    postgres::apply_postgres_migrations(admin);
    const auto ids = postgres_ids(admin);
    PgPool pool(url, 1);
    const RequestCaller owner{RequestCaller::Role::Authenticated,
                              std::string(R"({"sub":")") + kUser + R"("})"};
    // An empty statement still goes through run_as(), so this measures the cost of the pool, the
    // role and the transaction without reading a table. Dividing the select's p50 by it shows what
    // the lookup adds.
    const Stats floor = measure(
        kSamples, [&](int) { pool.run_as(owner, [](PgConnection& db) { db.query("SELECT 1"); }); });
    const Stats select = measure(kSamples, [&](int i) {
        pool.run_as(owner, [&](PgConnection& db) {
            db.query("SELECT * FROM user_brushes WHERE id = $1::uuid",
                     {ids[static_cast<std::size_t>(i % kRows)]});
        });
    });
    // Same rows and caller as the select above, but the statement is built from a RestQuery; the
    // difference between the two is the cost of the table layer.
    const Stats select_table = measure(kSamples, [&](int i) {
        pool.run_as(owner, [&](PgConnection& db) {
            postgres::select_table_rows(db, brushes,
                                        by_id(ids[static_cast<std::size_t>(i % kRows)]), false);
        });
    });

    std::printf("%-36s %10s %10s %12s\n", "request", "p50 (us)", "p99 (us)", "requests/s");
    print("SQLite select by id", sqlite);
    print("PostgreSQL empty request (floor)", floor);
    print("PostgreSQL select by id", select);
    print("SQLite table statement by id", sqlite_table);
    print("PostgreSQL table statement by id", select_table);
    std::printf("PostgreSQL / SQLite select p50 = %.1fx; PostgreSQL select / floor p50 = %.2fx\n",
                select.p50_us / sqlite.p50_us, select.p50_us / floor.p50_us);
    std::printf("table statement by id p50: PostgreSQL / SQLite = %.1fx\n",
                select_table.p50_us / sqlite_table.p50_us);
    // The inserts come last so that their rows do not enlarge the table while the selects are
    // measured. The run with two writers starts with the 2000 rows of the first run already added.
    const double one = writes_per_second(url, 1);
    const double two = writes_per_second(url, 2);
    std::printf("inserts/s: one writer %.0f, two writers %.0f (%.2fx)\n", one, two, two / one);
    return 0;
}
