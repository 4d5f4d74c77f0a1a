// The pure rules behind sign-in: address normal form, redirect targets and attempt buckets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quillmoth/backend/email_address.hpp"
#include "quillmoth/backend/redirect_target.hpp"
#include "quillmoth/backend/throttle.hpp"

namespace quillmoth::backend {
namespace {

// Case, outer blanks and one trailing dot are evened out, so different spellings give the same
// text. Two trailing dots are refused, not trimmed, and a host without a dot, such as localhost,
// is accepted.
TEST(NormalizedEmail, GivesOneFormAndRefusesWhatCannotBeAnAddress) {
    // The lengths sit one past the usual limits: 65 characters before the @ where 64 fit, and a
    // 64-character host label where 63 fit. The full-width letter is split into two literals
    // because the d and a after it would otherwise be read as more hex digits.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Ada@Example.COM", "ada@example.com"},
        {"  ada@example.com\t", "ada@example.com"},
        {"ada@example.com.", "ada@example.com"},
        {"first.o'neil+tag@mail.example-host.org", "first.o'neil+tag@mail.example-host.org"},
        {"ada@localhost", "ada@localhost"},
        {"", std::nullopt},
        {"ada", std::nullopt},
        {"@example.com", std::nullopt},
        {"ada@", std::nullopt},
        {"ada@example.com..", std::nullopt},
        {"ada@@example.com", std::nullopt},
        {"a@b@example.com", std::nullopt},
        {"<script>@example.com", std::nullopt},
        {"\"quoted\"@example.com", std::nullopt},
        {"a b@example.com", std::nullopt},
        {"ada@exa mple.com", std::nullopt},
        {"ada\r\n@example.com", std::nullopt},
        {"\xef\xbd\x81"
         "da@example.com",
         std::nullopt},  // a full-width letter
        {"ada@-example.com", std::nullopt},
        {"ada@example-.com", std::nullopt},
        {"ada@exa_mple.com", std::nullopt},
        {std::string(65, 'a') + "@example.com", std::nullopt},
        {"a@" + std::string(64, 'b') + ".com", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(normalized_email(text), expected) << text;
    }
}

TEST(AllowedRedirect, TakesTheSchemeTheLoopbackAndTheOriginsOnlyInPlainCharacters) {
    const std::vector<std::string> origins{"https://app.example"};
    // Loopback ports run from 1 to 65535, so 0, 65536 and an empty port fail. Raw line breaks,
    // blanks, backslashes and non-ASCII bytes fail under each kind of target, while the encoded
    // %0d%0a passes because it is plain characters. The last case is 2112 characters long and
    // fails on length.
    const std::vector<std::pair<std::string, bool>> cases{
        {"quillmoth://auth/callback", true},
        {"http://127.0.0.1:19847/callback", true},
        {"http://localhost:8080", true},
        {"http://127.0.0.1:19847?x=1", true},
        {"https://app.example/done?x=%0d%0a", true},
        {"https://app.example", true},
        {"", false},
        {"http://127.0.0.1:0/callback", false},
        {"http://127.0.0.1:65536/callback", false},
        {"http://127.0.0.1:/callback", false},
        {"http://127.0.0.1.evil.example/callback", false},
        {"http://127.0.0.1:80@evil.example/", false},
        {"https://app.example.evil/", false},
        {"https://evil.example/", false},
        {"quillmoth://auth\r\nSet-Cookie: a=b", false},
        {"http://127.0.0.1:19847/callback\r\nLocation: https://evil.example", false},
        {"http://127.0.0.1:19847/call back", false},
        {"https://app.example/\\evil.example", false},
        {"quillmoth://caf\xc3\xa9", false},
        {"quillmoth://" + std::string(2100, 'a'), false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(allowed_redirect(url, origins), allowed) << url;
    }
}

TEST(Throttle, RefusesAnEmptyBucketUntilItRefills) {
    auto now = std::chrono::steady_clock::time_point{};
    // The clock is read through a reference to now, so the test moves time by adding to it and
    // never sleeps.
    Throttle throttle([&now] { return now; });
    // Three attempts at once, then one more for each ten seconds: still empty after 9 seconds, one
    // attempt back after 10.
    const ThrottleRule rule{3, 10};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(throttle.take("a", rule)) << i;
    EXPECT_FALSE(throttle.take("a", rule));
    EXPECT_TRUE(throttle.exhausted("a", rule));
    // Buckets are kept by key, and one that was never used counts as full.
    EXPECT_FALSE(throttle.exhausted("b", rule));
    now += std::chrono::seconds(9);
    EXPECT_TRUE(throttle.exhausted("a", rule));
    now += std::chrono::seconds(1);
    EXPECT_FALSE(throttle.exhausted("a", rule));
    // Uses up the single attempt that came back, which leaves the bucket empty again.
    throttle.spend("a", rule);
    EXPECT_TRUE(throttle.exhausted("a", rule));
    // Three attempts need 30 seconds to return, so 7200 seconds are more than enough for a full
    // bucket.
    now += std::chrono::hours(2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(throttle.take("a", rule)) << i;
}

}  // namespace
}  // namespace quillmoth::backend
