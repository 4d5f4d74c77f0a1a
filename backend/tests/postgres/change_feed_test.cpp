// Every backend process listening to the database receives every committed row change, in
// commit order, whichever connection wrote it; large changes arrive whole.
#include "quillmoth/backend/postgres/change_feed.hpp"

#include <gtest/gtest.h>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"

namespace quillmoth::backend::postgres {
namespace {
using nlohmann::json;

constexpr const char* kUser = "00000000-0000-4000-8000-0000000000c1";

// The tests share one database and run in turn, so rows left by one are there for the next. Each
// feed is built inside its test, before the writes it should hear.
class PostgresChangeFeed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::migrated_database("qm_feed")->query(
            "INSERT INTO auth.users (id, email) VALUES ($1, 'feed@example.com')",
            {std::string(kUser)});
    }

    PgConnection writer_{testing::database_url("qm_feed")};
};

TEST_F(PostgresChangeFeed, EveryListenerReceivesEveryChangeInCommitOrder) {
    // Both feeds must exist before the first write, since PostgreSQL delivers a notification only
    // to sessions already listening when it is sent.
    ChangeFeed first(testing::database_url("qm_feed"));
    ChangeFeed second(testing::database_url("qm_feed"));
    writer_.query("INSERT INTO user_fonts (user_id, name) VALUES ($1, 'a')", {std::string(kUser)});
    // The updates have no WHERE clause, so the four expected changes hold only while user_fonts
    // has just the row inserted above.
    writer_.execute(
        "BEGIN; UPDATE user_fonts SET name = 'b'; UPDATE user_fonts SET name = 'c';"
        "COMMIT");
    // Notifications go out at commit, so this delete is never heard and the row stays, still named
    // 'c', for the delete that follows.
    writer_.execute("BEGIN; DELETE FROM user_fonts; ROLLBACK");
    writer_.execute("DELETE FROM user_fonts");

    for (ChangeFeed* feed : {&first, &second}) {
        const auto changes = testing::receive(4, [&](int ms) { return feed->next_changes(ms); });
        ASSERT_EQ(changes.size(), 4u);
        const std::pair<const char*, const char*> expected[] = {
            {"INSERT", "a"}, {"UPDATE", "b"}, {"UPDATE", "c"}, {"DELETE", "c"}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(changes[i]["table"], "user_fonts");
            EXPECT_EQ(changes[i]["type"], expected[i].first);
            // A delete carries no new record, so its name is read from the old one; only the
            // insert at index 0 has no old record.
            const json& row =
                changes[i]["record"].is_null() ? changes[i]["old_record"] : changes[i]["record"];
            EXPECT_EQ(row["name"], expected[i].second);
            EXPECT_EQ(changes[i]["old_record"].is_null(), i == 0);
        }
    }
}

TEST_F(PostgresChangeFeed, ALargeChangeArrivesWholeAndIsRemovedOnceOld) {
    ChangeFeed feed(testing::database_url("qm_feed"));
    // PostgreSQL's default build limits a notification to under 8000 bytes, so this change cannot
    // travel inside one; it waits as a row in kept_messages.
    const std::string large(100'000, 'x');
    writer_.query("INSERT INTO user_fonts (user_id, name, description) VALUES ($1, 'big', $2)",
                  {std::string(kUser), large});
    const auto changes = testing::receive(1, [&](int ms) { return feed.next_changes(ms); });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["record"]["description"], large);

    const auto kept = [&] {
        return writer_.query("SELECT id FROM quillmoth_private.kept_messages").size();
    };
    feed.remove_kept_changes_older_than(3600);
    // The row was written moments ago, well within 3600 seconds. Moving it back two hours makes it
    // 7200 seconds old, so the second call removes it without the test having to wait.
    EXPECT_EQ(kept(), 1u);
    writer_.execute(
        "UPDATE quillmoth_private.kept_messages "
        "SET created_at = created_at - interval '2 hours'");
    feed.remove_kept_changes_older_than(3600);
    EXPECT_EQ(kept(), 0u);
}

TEST_F(PostgresChangeFeed, NothingIsAnnouncedWhenNothingCommitted) {
    ChangeFeed feed(testing::database_url("qm_feed"));
    writer_.execute("BEGIN; INSERT INTO user_fonts (user_id, name) VALUES ('" + std::string(kUser) +
                    "', 'gone'); ROLLBACK");
    writer_.execute("NOTIFY quillmoth_changes, 'not json'");
    writer_.execute("NOTIFY quillmoth_changes, '{\"ref\": \"1; DROP TABLE users\"}'");
    // This committed insert marks the end of the wait: changes come in order, so anything wrongly
    // taken from the rollback or the two malformed notifications would arrive ahead of it.
    writer_.query("INSERT INTO user_fonts (user_id, name) VALUES ($1, 'kept')",
                  {std::string(kUser)});
    const auto changes = testing::receive(1, [&](int ms) { return feed.next_changes(ms); });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["record"]["name"], "kept");
}

}  // namespace
}  // namespace quillmoth::backend::postgres
