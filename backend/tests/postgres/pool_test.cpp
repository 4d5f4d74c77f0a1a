// Requests through the connection pool run as their caller, leave nothing behind for the next
// request on the same connection, and survive connections the server closed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"
#include "quillmoth/backend/postgres/pg_pool.hpp"

namespace quillmoth::backend::postgres {
namespace {
using Role = RequestCaller::Role;

constexpr const char* kOwner = "00000000-0000-4000-8000-0000000000a1";

class PostgresPool : public ::testing::Test {
  protected:
    // The single brush written here is what the counts below rest on: a caller sees 1 if it may
    // read the row, else 0.
    static void SetUpTestSuite() {
        const auto admin = testing::migrated_database("qm_pool");
        admin->query("INSERT INTO auth.users (id, email) VALUES ($1, 'pool@example.com')",
                     {std::string(kOwner)});
        admin->query("INSERT INTO user_brushes (user_id, name) VALUES ($1, 'kept')",
                     {std::string(kOwner)});
    }

    static RequestCaller owner() {
        // The pieces join into {"sub":"<kOwner>"}, the claims that identify the signed-in user.
        return {Role::Authenticated, std::string(R"({"sub":")") + kOwner + R"("})"};
    }

    // The query names no user, so the number returned depends on which rows the database lets this
    // caller see.
    static std::size_t brushes(PgPool& pool, const RequestCaller& caller) {
        return pool.run_as(caller, [](PgConnection& db) {
            return db.query("SELECT id FROM user_brushes").size();
        });
    }

    // A limit of one connection makes successive requests share it, so a role or claims left over
    // from one would show in the next.
    PgPool pool_{testing::database_url("qm_pool"), 1};
};

TEST_F(PostgresPool, EachRequestSeesWhatItsCallerMaySee) {
    struct Case {
        const char* what;
        RequestCaller caller;
        std::size_t rows;
    };
    // The order matters: the last case repeats the anonymous request straight after signed-in
    // ones, where leftover claims would turn its 0 into 1.
    const Case cases[] = {
        {"the service", {Role::Service, "{}"}, 1},
        {"no user", {Role::Anon, "{}"}, 0},
        {"the owner", owner(), 1},
        {"another user",
         {Role::Authenticated, R"({"sub":"00000000-0000-4000-8000-0000000000b2"})"},
         0},
        {"no user after the owner on the same connection", {Role::Anon, "{}"}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(brushes(pool_, c.caller), c.rows) << c.what;
    EXPECT_EQ(pool_.open_connections(), 1u);
}

TEST_F(PostgresPool, AFailedRequestLeavesNothingWrittenAndTheConnectionUsable) {
    EXPECT_THROW(pool_.run_as(owner(),
                              [](PgConnection& db) {
                                  // If the work before the failing division were kept, the owner
                                  // would count 2 brushes instead of 1.
                                  db.query("INSERT INTO user_brushes (name) VALUES ('dropped')");
                                  db.query("SELECT 1/0");
                              }),
                 PgError);
    EXPECT_EQ(brushes(pool_, owner()), 1u);
    // An exception that has nothing to do with the database must pass through unchanged and still
    // give the connection back, as the pool has no other for the next request.
    EXPECT_THROW(
        pool_.run_as(owner(), [](PgConnection&) { throw std::runtime_error("handler failed"); }),
        std::runtime_error);
    EXPECT_EQ(brushes(pool_, {Role::Service, "{}"}), 1u);
}

TEST_F(PostgresPool, AConnectionTheServerClosedIsReplaced) {
    const std::string pid = pool_.run_as({Role::Service, "{}"}, [](PgConnection& db) {
        return *db.query("SELECT pg_backend_pid()::text").front().values.front();
    });
    // A connection outside the pool, because the pool's only one is the one being ended.
    PgConnection admin(testing::database_url("qm_pool"));
    admin.query("SELECT pg_terminate_backend($1::int, 30000)", {pid});
    // The server has closed the idle connection (the call waits for that); the request still
    // runs, on a new one.
    EXPECT_EQ(brushes(pool_, owner()), 1u);
    // The closed connection no longer counts, so the total is 1 and not 2.
    EXPECT_EQ(pool_.open_connections(), 1u);
}

TEST_F(PostgresPool, ThreadsShareAFewConnections) {
    PgPool pool(testing::database_url("qm_pool"), 2);
    std::atomic<int> seen{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) seen += static_cast<int>(brushes(pool, owner()));
        });
    }
    // Destroying a jthread joins it, so all four have finished before the total is read: 4 threads
    // × 25 requests × 1 visible brush = 100.
    threads.clear();
    EXPECT_EQ(seen.load(), 100);
    EXPECT_LE(pool.open_connections(), 2u);
}

}  // namespace
}  // namespace quillmoth::backend::postgres
