// The backend's own statements on PostgreSQL: the embedded database's ":name" statements run
// unchanged, parameters never become SQL, answers take the embedded forms, and accounts reach the
// tables the REST rules refer to.
#include <gtest/gtest.h>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/pg_database_server.hpp"

namespace quillmoth::backend::postgres {
namespace {
using nlohmann::json;

constexpr const char* kUser = "00000000-0000-4000-8000-0000000000d1";

class PostgresDatabaseServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::migrated_database("qm_backend_statements"); }

    // The unqualified auth_users is the backend's own table, separate from auth.users, which the
    // REST tables refer to. One :now value fills both timestamps.
    void add_account() {
        database_.query(
            "INSERT INTO auth_users (id, email, provider, user_metadata, app_metadata, "
            "created_at, updated_at) VALUES (:id, :email, 'email', '{}', '{}', :now, :now)",
            {{"id", kUser},
             {"email", "d1@example.com"},
             {"now", "2026-01-02T03:04:05.000000+00:00"}});
    }

    Database database_{
        std::make_unique<PgDatabaseServer>(testing::database_url("qm_backend_statements")),
        ::testing::TempDir() + "qm_backend_statements"};
};

TEST_F(PostgresDatabaseServer, ParametersAreBoundByNameAndNeverSpliced) {
    // Each column tries one rule: :a is used twice, ':b' within quotes stays text, the cast in
    // :b::text is not mistaken for a name, and :missing, which has no value, becomes NULL.
    const Rows rows = database_.query(
        "SELECT :a AS a, :a || ':b' AS quoted, :b::text AS b, :missing::text AS missing",
        {{"a", "x'); DROP TABLE auth_users; --"}, {"b", 7}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["a"], "x'); DROP TABLE auth_users; --");
    EXPECT_EQ(rows[0]["quoted"], "x'); DROP TABLE auth_users; --:b");
    EXPECT_EQ(rows[0]["b"], "7");
    EXPECT_TRUE(rows[0]["missing"].is_null());
    EXPECT_EQ(database_.query("SELECT count(*) AS n FROM auth_users")[0]["n"].is_number(), true);
}

TEST_F(PostgresDatabaseServer, AnswersTakeTheEmbeddedForms) {
    const std::vector<std::uint8_t> bytes{0, 1, 0xfe, 0xff};
    const Rows rows = database_.query(
        "SELECT true AS yes, 3::bigint AS n, 1.5::float8 AS f, '{\"a\":1}'::jsonb AS j, "
        "'2026-01-02 03:04:05.5+00'::timestamptz AS t, :bytes::bytea AS b",
        {{"bytes", json::binary_t(bytes)}});
    // Booleans come back as 1 or 0. JSON comes back as text in jsonb's own spacing, and a
    // timestamp with six fractional digits and an offset, so .5 becomes .500000.
    EXPECT_EQ(rows[0]["yes"], 1);
    EXPECT_EQ(rows[0]["n"], 3);
    EXPECT_EQ(rows[0]["f"], 1.5);
    EXPECT_EQ(rows[0]["j"], "{\"a\": 1}");
    EXPECT_EQ(rows[0]["t"], "2026-01-02T03:04:05.500000+00:00");
    // The length is given because the first byte is zero; without it the expected string would be
    // empty.
    EXPECT_EQ(rows[0]["b"], std::string("\x00\x01\xfe\xff", 4));
}

TEST_F(PostgresDatabaseServer, AnAccountReachesTheRestTablesAndTakesItsRowsWhenDeleted) {
    add_account();
    // Nothing here writes to users directly, so the insert into auth_users alone must have
    // produced this row.
    EXPECT_EQ(database_.query("SELECT id FROM users WHERE id = :id", {{"id", kUser}}).size(), 1u);
    database_.query("INSERT INTO sketches (user_id, title, width, height) VALUES (:u, 't', 1, 1)",
                    {{"u", kUser}});
    // Deleting the backend's account row must also clear auth.users and the user's sketches. The
    // checks expect whole tables to be empty, which holds because this is the only account in the
    // database.
    database_.query("DELETE FROM auth_users WHERE id = :id", {{"id", kUser}});
    EXPECT_TRUE(database_.query("SELECT id FROM auth.users").empty());
    EXPECT_TRUE(database_.query("SELECT id FROM sketches").empty());
}

TEST_F(PostgresDatabaseServer, AFailedTransactionLeavesNothing) {
    // The account is inserted before the division by zero fails, so an empty table afterwards
    // shows that the insert was undone. It also relies on no earlier test leaving an account
    // behind.
    EXPECT_THROW(database_.transaction([&] {
        add_account();
        database_.query("SELECT 1 / 0 AS broken");
    }),
                 DatabaseError);
    EXPECT_TRUE(database_.query("SELECT id FROM auth_users").empty());
    EXPECT_GT(database_.schema_version(), 6);
}

TEST(PostgresRequestRoles, CannotReachTheBackendsOwnTables) {
    const auto admin = testing::migrated_database("qm_backend_private");
    for (const char* role : {"anon", "authenticated"}) {
        // SET LOCAL lasts until the transaction ends. The rollback thus restores the connection's
        // own role and clears the failed state, so that the next role can be tried on the same
        // connection.
        admin->execute("BEGIN");
        admin->execute(std::string("SET LOCAL ROLE ") + role);
        EXPECT_THROW(admin->query("SELECT * FROM quillmoth_backend.auth_users"), PgError) << role;
        admin->execute("ROLLBACK");
    }
}

}  // namespace
}  // namespace quillmoth::backend::postgres
