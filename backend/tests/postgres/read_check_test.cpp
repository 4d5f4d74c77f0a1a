// Realtime deliveries on PostgreSQL: the table's own read policies decide, applied to the changed
// row as sent, whether it is in the table or not.
#include <gtest/gtest.h>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/pg_read_check.hpp"

namespace quillmoth::backend::postgres {
namespace {
using nlohmann::json;

constexpr const char* kOwner = "00000000-0000-4000-8000-0000000000e1";
constexpr const char* kOther = "00000000-0000-4000-8000-0000000000e2";

TEST(PostgresReadCheck, TheTablesReadPoliciesDecideOnTheRowAsSent) {
    const auto admin = testing::migrated_database("qm_read_check");
    for (const char* id : {kOwner, kOther}) {
        admin->query("INSERT INTO auth.users (id, email) VALUES ($1::uuid, $1::text)",
                     {std::string(id)});
    }
    const auto can_read =
        policy_read_check(std::make_shared<PgPool>(testing::database_url("qm_read_check"), 1));
    // Never stored: a deleted row is checked the same way.
    const json brush = {{"id", "00000000-0000-4000-8000-0000000000b1"},
                        {"user_id", kOwner},
                        {"name", "Ink"},
                        {"settings", {{"size", 2}}},
                        {"created_at", "2026-01-02T03:04:05.000000+00:00"}};
    const struct {
        const char* what;
        std::string user;
        std::string table;
        json row;
        bool allowed;
    } cases[] = {
        {"the owner", kOwner, "user_brushes", brush, true},
        {"another user", kOther, "user_brushes", brush, false},
        {"nobody signed in", "", "user_brushes", brush, false},
        {"a profile, to anyone signed in", kOther, "users", {{"id", kOwner}}, true},
        {"a table outside the interface", kOwner, "auth_users", {{"id", kOwner}}, false},
        {"a row that is no object", kOwner, "user_brushes", json::array(), false},
        {"a row the table cannot hold", kOwner, "user_brushes", {{"id", "not a uuid"}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(can_read(c.user, c.table, c.row), c.allowed) << c.what;
}

}  // namespace
}  // namespace quillmoth::backend::postgres
