/*
 * Feeds argument lists to parse_options and checks the variant it answers: filled Options, or an
 * OptionsError with a message. The good cases cover the values given and the defaults for what was
 * left out. The bad cases compare the full message, so a change of wording in the parser has to be
 * made here too.
 */
#include "quillmoth/backend/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoth::backend {
namespace {

// One refused argument list and the exact message expected for it.
struct BadCase {
    std::vector<std::string_view> args;
    std::string message;
};

TEST(ParseOptions, ReadsPortAndDataDir) {
    const std::vector<std::string_view> args{"--port", "8080", "--data-dir", "/tmp/qm"};
    const auto parsed = parse_options(args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).port, 8080);
    EXPECT_EQ(std::get<Options>(parsed).data_dir, "/tmp/qm");
    EXPECT_FALSE(std::get<Options>(parsed).open_mailbox);
}

TEST(ParseOptions, OpensTheMailboxOnlyWhenAsked) {
    const std::vector<std::string_view> args{"--data-dir", "/tmp/qm", "--open-mailbox"};
    // If parsing failed, std::get would throw and so fail the test, which is why no variant check
    // comes first.
    EXPECT_TRUE(std::get<Options>(parse_options(args)).open_mailbox);
}

TEST(ParseOptions, ServesFromPostgresOnlyWhenGivenItsAddress) {
    const std::vector<std::string_view> sqlite{"--data-dir", "/tmp/qm"};
    // An empty address is how the options say that no PostgreSQL database was asked for.
    EXPECT_EQ(std::get<Options>(parse_options(sqlite)).database_url, "");
    const std::vector<std::string_view> postgres{"--data-dir", "/tmp/qm", "--database",
                                                 "postgresql://qm@127.0.0.1:5433/qm"};
    EXPECT_EQ(std::get<Options>(parse_options(postgres)).database_url,
              "postgresql://qm@127.0.0.1:5433/qm");
}

TEST(ParseOptions, RejectsBadInputWithAClearMessage) {
    // The port cases step just outside the range on both sides, and 80x shows that digits followed
    // by other text are not cut down to 80. A lone --verbose is reported as unknown, not as a
    // missing --data-dir, so that requirement must not be reported ahead of it.
    const std::vector<BadCase> cases{
        {{}, "--data-dir is required"},
        {{"--port", "1"}, "--data-dir is required"},
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"--data-dir", "d", "--port", "65536"}, "invalid port '65536': expected 0 to 65535"},
        {{"--data-dir", "d", "--port", "-1"}, "invalid port '-1': expected 0 to 65535"},
        {{"--data-dir", "d", "--port", "80x"}, "invalid port '80x': expected 0 to 65535"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--data-dir", "d", "--database", "/tmp/db.sqlite3"},
         "--database expects a postgresql:// address"},
        {{"--data-dir", "d", "--database"}, "--database needs a value"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_options(c.args);
        // Stops at the first list that is wrongly accepted, because the std::get below would throw
        // on it.
        ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed)) << c.message;
        EXPECT_EQ(std::get<OptionsError>(parsed).message, c.message);
    }
}

}  // namespace
}  // namespace quillmoth::backend
