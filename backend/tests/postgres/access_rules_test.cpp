// The row-level security of the PostgreSQL schema: each case runs as one caller in a transaction
// that is rolled back, against a small fixed set of users and rows.
#include <gtest/gtest.h>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"

namespace quillmoth::backend::postgres {
namespace {

// Users: A owns everything below; B received a share of A's sketch; C takes part in A's live
// session on it and hearted A's community brush; D was invited to the session.
#define USER(x) "'00000000-0000-4000-8000-00000000000" x "'"
// These macros expand to string literals with the SQL quotes inside, so they join with the text
// beside them and need no quoting in a statement.
#define USER_A USER("a")
#define USER_B USER("b")
#define USER_C USER("c")
#define USER_D USER("d")
#define SKETCH "'11111111-0000-4000-8000-000000000001'"
// Belongs to D, not A. It makes the counts tell callers apart: the service sees 2 sketches where A
// sees 1.
#define OTHER_SKETCH "'11111111-0000-4000-8000-000000000002'"
#define SESSION "'22222222-0000-4000-8000-000000000001'"
#define BRUSH "'33333333-0000-4000-8000-000000000001'"
#define SHARE "'44444444-0000-4000-8000-000000000001'"
// 32 characters, used for both the live session and the public link.
#define TOKEN "'0123456789abcdef0123456789abcdef'"

// Rows come after the rows they name, users first and hearts last. Only auth.users is filled, yet
// a case below reads four rows from users, so the profiles are made by the database. The brush is
// likewise given no heart count, although one heart is seeded.
constexpr const char* kSeed =
    "INSERT INTO auth.users (id, email) VALUES (" USER_A ", 'a@x'), (" USER_B ", 'b@x'), (" USER_C
    ", 'c@x'),"
    " (" USER_D
    ", 'd@x');"
    "INSERT INTO sketches (id, user_id, title, width, height) VALUES"
    " (" SKETCH ", " USER_A ", 'a', 2, 2), (" OTHER_SKETCH ", " USER_D
    ", 'd', 2, 2);"
    "INSERT INTO sketch_shares (id, sketch_id, sender_id, recipient_id) VALUES (" SHARE ", " SKETCH
    ", " USER_A ", " USER_B
    ");"
    "INSERT INTO sketch_live_sessions (id, sketch_id, host_user_id, token) VALUES (" SESSION
    ", " SKETCH ", " USER_A ", " TOKEN
    ");"
    "INSERT INTO sketch_live_participants (session_id, user_id) VALUES (" SESSION ", " USER_A
    "), (" SESSION ", " USER_C
    ");"
    "INSERT INTO sketch_live_invites (session_id, sender_id, recipient_id) VALUES (" SESSION
    ", " USER_A ", " USER_D
    ");"
    "INSERT INTO sketch_public_links (sketch_id, user_id, token) VALUES (" SKETCH ", " USER_A
    ", " TOKEN
    ");"
    "INSERT INTO community_brushes (id, user_id, name) VALUES (" BRUSH ", " USER_A
    ", 'b');"
    "INSERT INTO community_brush_hearts (brush_id, user_id) VALUES (" BRUSH ", " USER_C
    ");"
    "INSERT INTO user_brushes (user_id, name) VALUES (" USER_A ", 'mine');";

// The order matters: run_as uses the position of A to D to pick the last digit of the id, so the
// callers without an id must stay behind them.
enum class Who { A, B, C, D, Anon, Service };

// All tests share one migrated and seeded database, so the migrations run once. This works because
// run_as leaves nothing behind; a test that writes through connection_ directly must restore the
// seeded rows itself.
class PostgresRules : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        connection_ = testing::migrated_database("qm_rules");
        connection_->execute(kSeed);
    }
    // Lets go of the connection when the suite ends, and not as late as the destruction of static
    // objects.
    static void TearDownTestSuite() { connection_.reset(); }

    // Runs `sql` as `who` and answers the number of rows it answered, or the SQLSTATE refusing it.
    static std::string run_as(Who who, const std::string& sql) {
        using testing::Role;
        const char* ids = "abcd";
        const auto index = static_cast<std::size_t>(who);
        // C has index 2, which picks the letter c and gives the id of USER_C without its quotes.
        // Anon and Service have indexes 4 and 5 and get an empty id. The prefix has to match the
        // USER macro, or the cases would run as users who own nothing.
        const std::string uid =
            index < 4 ? "00000000-0000-4000-8000-00000000000" + std::string(1, ids[index]) : "";
        const auto outcome = testing::run_as(*connection_,
                                             who == Who::Service ? Role::Service
                                             : who == Who::Anon  ? Role::Anon
                                                                 : Role::Authenticated,
                                             uid, sql);
        // A count and a refusal share one string, so a case can expect either. The two can't be
        // mixed up here, as the fixed data gives one-digit counts and an SQLSTATE has five
        // characters.
        return outcome.ok() ? std::to_string(outcome.rows.size()) : outcome.sqlstate;
    }

    // Runs on the connection's own role, outside the roles that run_as takes on. It reads the
    // first value of the first row, so the query must answer at least one row.
    static std::string as_owner(const std::string& sql) {
        return connection_->query(sql).front().values.front().value_or("NULL");
    }

    static std::unique_ptr<PgConnection> connection_;
};
std::unique_ptr<PgConnection> PostgresRules::connection_;

// One statement by one caller and its expected result; what is printed when the case fails.
struct RuleCase {
    const char* what;
    Who who;
    const char* sql;
    const char* outcome;  // rows answered, or the SQLSTATE
};

// The rules refuse in two ways. Rows a caller may not see or change are passed over without an
// error, so the outcome is 0, while a new row or column the caller may not write gives 42501.
// Values outside a CHECK give 23514 and a duplicate gives 23505. Updates and deletes that should
// succeed or be passed over need RETURNING, because the outcome counts rows answered, not rows
// changed. For example, B renaming A's sketch gives 0, but A giving that sketch to B gives 42501,
// as the row is A's to change but not to hand over.
const RuleCase kCases[] = {
    {"the owner reads the sketch", Who::A, "SELECT id FROM sketches WHERE id = " SKETCH, "1"},
    {"a share's recipient reads the sketch", Who::B, "SELECT id FROM sketches WHERE id = " SKETCH,
     "1"},
    {"a live participant reads the sketch", Who::C, "SELECT id FROM sketches WHERE id = " SKETCH,
     "1"},
    {"an invitee does not read the sketch", Who::D, "SELECT id FROM sketches WHERE id = " SKETCH,
     "0"},
    {"no user reads no sketch", Who::Anon, "SELECT id FROM sketches", "0"},
    {"the service reads every sketch", Who::Service, "SELECT id FROM sketches", "2"},
    {"a user lists only readable sketches", Who::A, "SELECT id FROM sketches", "1"},
    {"a participant reads the session", Who::C, "SELECT id FROM sketch_live_sessions", "1"},
    {"an invitee does not read the session", Who::D, "SELECT id FROM sketch_live_sessions", "0"},
    {"a participant reads fellow participants", Who::C, "SELECT id FROM sketch_live_participants",
     "2"},
    {"an outsider reads no participants", Who::B, "SELECT id FROM sketch_live_participants", "0"},
    {"an invite's recipient reads it", Who::D, "SELECT id FROM sketch_live_invites", "1"},
    {"an outsider reads no invite", Who::B, "SELECT id FROM sketch_live_invites", "0"},
    {"a participant cannot join by writing", Who::D,
     "INSERT INTO sketch_live_participants (session_id, user_id) VALUES (" SESSION ", " USER_D ")",
     "42501"},
    {"the sketch's owner reads its link", Who::A, "SELECT id FROM sketch_public_links", "1"},
    {"a share's recipient does not read the link", Who::B, "SELECT id FROM sketch_public_links",
     "0"},
    {"only the service counts views", Who::A,
     "UPDATE sketch_public_links SET view_count = 5 RETURNING id", "42501"},
    {"a link of another's sketch is refused", Who::B,
     "INSERT INTO sketch_public_links (sketch_id, user_id, token) VALUES (" SKETCH ", " USER_B
     ", 'ffffffffffffffffffffffffffffffff')",
     "42501"},
    {"a sketch for another user is refused", Who::D,
     "INSERT INTO sketches (user_id, title, width, height) VALUES (" USER_A ", 't', 1, 1)",
     "42501"},
    {"a sketch of one's own is made as the caller", Who::D,
     "INSERT INTO sketches (title, width, height) VALUES ('t', 1, 1) RETURNING id", "1"},
    {"a size outside the canvas limits is refused", Who::A,
     "INSERT INTO sketches (title, width, height) VALUES ('t', 0, 1)", "23514"},
    {"another's sketch is not updated", Who::B,
     "UPDATE sketches SET title = 'x' WHERE id = " SKETCH " RETURNING id", "0"},
    {"a sketch is not given away", Who::A,
     "UPDATE sketches SET user_id = " USER_B " WHERE id = " SKETCH " RETURNING id", "42501"},
    {"another's sketch is not deleted", Who::B,
     "DELETE FROM sketches WHERE id = " SKETCH " RETURNING id", "0"},
    {"the owner deletes the sketch", Who::A,
     "DELETE FROM sketches WHERE id = " SKETCH " RETURNING id", "1"},
    {"a share with oneself is refused", Who::A,
     "INSERT INTO sketch_shares (sketch_id, sender_id, recipient_id) VALUES (" SKETCH ", " USER_A
     ", " USER_A ")",
     "42501"},
    {"a share of another's sketch is refused", Who::B,
     "INSERT INTO sketch_shares (sketch_id, sender_id, recipient_id) VALUES (" SKETCH ", " USER_B
     ", " USER_C ")",
     "42501"},
    {"the owner shares the sketch", Who::A,
     "INSERT INTO sketch_shares (sketch_id, recipient_id) VALUES (" SKETCH ", " USER_C
     ") RETURNING id",
     "1"},
    {"a share is not accepted by writing", Who::B,
     "UPDATE sketch_shares SET status = 'accepted' RETURNING id", "0"},
    {"the recipient cannot withdraw a share", Who::B,
     "DELETE FROM sketch_shares WHERE id = " SHARE " RETURNING id", "0"},
    {"the sender withdraws a share", Who::A,
     "DELETE FROM sketch_shares WHERE id = " SHARE " RETURNING id", "1"},
    {"everyone signed in reads community brushes", Who::B, "SELECT id FROM community_brushes", "1"},
    {"no user reads no community brush", Who::Anon, "SELECT id FROM community_brushes", "0"},
    {"another's community brush is not renamed", Who::B,
     "UPDATE community_brushes SET name = 'x' RETURNING id", "0"},
    {"anyone signed in writes back the counts", Who::B,
     "UPDATE community_brushes SET hearts_count = 5 RETURNING hearts_count", "1"},
    {"no user writes no counts", Who::Anon,
     "UPDATE community_brushes SET hearts_count = 5 RETURNING id", "0"},
    {"counts do not carry other changes", Who::B,
     "UPDATE community_brushes SET hearts_count = 5, name = 'x' RETURNING id", "0"},
    {"the owner renames the community brush", Who::A,
     "UPDATE community_brushes SET name = 'x' RETURNING id", "1"},
    {"the owner does not give the community brush away", Who::A,
     "UPDATE community_brushes SET user_id = " USER_B " RETURNING id", "42501"},
    {"a heart as oneself is recorded", Who::B,
     "INSERT INTO community_brush_hearts (brush_id) VALUES (" BRUSH ") RETURNING id", "1"},
    {"a heart as another user is refused", Who::B,
     "INSERT INTO community_brush_hearts (brush_id, user_id) VALUES (" BRUSH ", " USER_A ")",
     "42501"},
    {"a second heart is refused", Who::C,
     "INSERT INTO community_brush_hearts (brush_id, user_id) VALUES (" BRUSH ", " USER_C ")",
     "23505"},
    {"a heart is never taken back by writing", Who::C,
     "DELETE FROM community_brush_hearts RETURNING id", "0"},
    {"another's private brushes stay private", Who::B, "SELECT id FROM user_brushes", "0"},
    {"profiles are read by everyone signed in", Who::B, "SELECT id FROM users", "4"},
    {"another's profile is not changed", Who::B,
     "UPDATE users SET display_name = 'x' WHERE id = " USER_A " RETURNING id", "0"},
    {"a display name over its limit is refused", Who::A,
     "UPDATE users SET display_name = repeat('x', 101) WHERE id = " USER_A, "23514"},
    {"an avatar address must be a web address", Who::A,
     "UPDATE users SET avatar_url = 'javascript:alert(1)' WHERE id = " USER_A, "23514"},
};

TEST_F(PostgresRules, EachCallerTouchesExactlyTheRowsTheRulesAllow) {
    // Each case starts from the seeded rows because the one before was rolled back. Otherwise A
    // deleting the sketch would break the share cases that follow it.
    for (const RuleCase& rule_case : kCases) {
        // EXPECT lets the remaining cases run after a failure, so one run shows all the rules that
        // broke.
        EXPECT_EQ(run_as(rule_case.who, rule_case.sql), rule_case.outcome) << rule_case.what;
    }
}

// These writes go through the shared connection and are not rolled back, so the test ends by
// removing the heart it added. Left in place, it would make B's own heart in kCases a duplicate,
// should that test run later.
TEST_F(PostgresRules, CachedCountsFollowTheirRowsWhateverAWriteAsks) {
    // The query has no WHERE because only one brush is seeded.
    const std::string hearts = "SELECT hearts_count::text FROM community_brushes";
    EXPECT_EQ(as_owner(hearts), "1");
    // Only the heart row is written, yet the count goes from 1 to 2, so the database keeps it in
    // step by itself.
    connection_->execute("INSERT INTO community_brush_hearts (brush_id, user_id) VALUES (" BRUSH
                         ", " USER_B ")");
    EXPECT_EQ(as_owner(hearts), "2");
    // The update raises no error, but the numbers it asks for don't stick: hearts stay at the 2
    // rows that exist and downloads at 0. That is why a signed-in user may be allowed to write the
    // counts back in kCases.
    connection_->execute("UPDATE community_brushes SET hearts_count = 99, downloads_count = 7");
    EXPECT_EQ(as_owner(hearts), "2");
    EXPECT_EQ(as_owner("SELECT downloads_count::text FROM community_brushes"), "0");
    // Checks that the count falls as well as rises, and puts the hearts back as they were seeded.
    connection_->execute("DELETE FROM community_brush_hearts WHERE user_id = " USER_B);
    EXPECT_EQ(as_owner(hearts), "1");
}

}  // namespace
}  // namespace quillmoth::backend::postgres
