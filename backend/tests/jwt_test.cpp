/*
 * Signs claims with jwt::sign and checks what jwt::verify makes of the result at a fixed time. The
 * answer is a variant, holding either the claims or an Invalid with an expired flag. Bad tokens
 * come from three places: a good token cut up or altered, a token put together by forged, and
 * claims that are signed properly but lack a usable expiry.
 */
#include "quillmoth/backend/jwt.hpp"

#include <gtest/gtest.h>

#include "quillmoth/backend/crypto.hpp"

namespace quillmoth::backend {
namespace {

// The time is passed to verify, so the results don't depend on the day the tests run; kClaims
// stays good for 60 seconds after it.
constexpr std::int64_t kNow = 1'800'000'000;
const nlohmann::json kClaims = {{"sub", "user-1"}, {"exp", kNow + 60}, {"role", "authenticated"}};

// Joins the segments without signing, which allows headers and signatures that jwt::sign gives no
// way to ask for.
std::string forged(std::string_view header, const nlohmann::json& claims,
                   std::string_view signature) {
    return crypto::base64url_encode(header) + "." + crypto::base64url_encode(claims.dump()) + "." +
           std::string(signature);
}

TEST(Jwt, SignedTokenReadsBack) {
    const auto result = jwt::verify(jwt::sign(kClaims, "secret"), "secret", kNow);
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(result));
    EXPECT_EQ(std::get<nlohmann::json>(result)["sub"], "user-1");
}

TEST(Jwt, RefusesEveryBadToken) {
    const std::string good = jwt::sign(kClaims, "secret");
    // The middle segment: it starts after the first dot, and the length leaves out both dots.
    const std::string payload =
        good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1);
    auto expired = kClaims;
    // An expiry equal to the current time already counts as late, so a token is good only while
    // now is below exp.
    expired["exp"] = kNow;
    auto no_exp = kClaims;
    no_exp.erase("exp");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"wrong secret", good},
        {"alg none", forged(R"({"alg":"none","typ":"JWT"})", kClaims, "")},
        {"alg HS512", forged(R"({"alg":"HS512","typ":"JWT"})", kClaims, "abc")},
        {"tampered payload", good.substr(0, good.find('.') + 1) +
                                 crypto::base64url_encode(R"({"sub":"admin","exp":9999999999})") +
                                 good.substr(good.rfind('.'))},
        {"two segments", good.substr(0, good.rfind('.'))},
        {"four segments", good + ".x"},
        {"not base64", "!!!." + payload + ".abc"},
        {"empty", ""},
        {"huge", std::string(20000, 'a')},
    };
    for (const auto& [name, token] : cases) {
        // The case name picks the secret. That case holds an intact token, so renaming it without
        // changing this line would make verify accept it.
        const auto secret = name == "wrong secret" ? "other" : "secret";
        EXPECT_TRUE(std::holds_alternative<jwt::Invalid>(jwt::verify(token, secret, kNow))) << name;
    }
    const auto late = jwt::verify(jwt::sign(expired, "secret"), "secret", kNow);
    ASSERT_TRUE(std::holds_alternative<jwt::Invalid>(late));
    EXPECT_TRUE(std::get<jwt::Invalid>(late).expired);
    // The signature is right here; the missing expiry alone must be enough for a refusal.
    EXPECT_TRUE(std::holds_alternative<jwt::Invalid>(
        jwt::verify(jwt::sign(no_exp, "secret"), "secret", kNow)));
}

}  // namespace
}  // namespace quillmoth::backend
