/*
 * Creates and checks JSON Web Tokens signed with HMAC-SHA256. Checking goes from cheap to costly:
 * length, shape, decoding, algorithm and signature come before the claims are parsed. sign adds no
 * expiry itself, yet verify demands a numeric exp, so the caller must put one in the claims.
 */
#include "quillmoth/backend/jwt.hpp"

#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend::jwt {
namespace {

constexpr std::size_t kMaxTokenLength = 16 * 1024;

const std::string& header_segment() {
    static const std::string segment = crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    return segment;
}

}  // namespace

std::string sign(const nlohmann::json& claims, std::string_view secret) {
    const std::string signing_input =
        header_segment() + "." + crypto::base64url_encode(claims.dump());
    return signing_input + "." +
           crypto::base64url_encode(crypto::hmac_sha256(secret, signing_input));
}

std::variant<nlohmann::json, Invalid> verify(std::string_view token, std::string_view secret,
                                             std::int64_t now) {
    if (token.size() > kMaxTokenLength) return Invalid{"invalid JWT: token is too long"};
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    // Exactly two dots are required. In "a.b.c" they are at 1 and 3, so the payload is the one
    // character from position 2.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        return Invalid{"invalid JWT: token is malformed"};
    }
    const auto header_text = crypto::base64url_decode(token.substr(0, first));
    const auto payload_text = crypto::base64url_decode(token.substr(first + 1, second - first - 1));
    const auto signature = crypto::base64url_decode(token.substr(second + 1));
    if (!header_text || !payload_text || !signature) {
        return Invalid{"invalid JWT: token is malformed"};
    }
    const auto header = brush::readJson(*header_text).value_or(nlohmann::json());
    // The algorithm is fixed here and not taken from the token, so one that names "none" is
    // refused. A header that did not parse is null and fails is_object.
    if (!header.is_object() || !header.contains("alg") || header["alg"] != "HS256") {
        return Invalid{"invalid JWT: signing method is not HS256"};
    }
    // Signs the received text itself, because writing the JSON out again could change its spacing
    // or key order.
    const std::string expected = crypto::hmac_sha256(secret, token.substr(0, second));
    if (!crypto::equal_constant_time(expected, *signature)) {
        return Invalid{"invalid JWT: signature is invalid"};
    }
    auto claims = brush::readJson(*payload_text).value_or(nlohmann::json());
    if (!claims.is_object()) return Invalid{"invalid JWT: claims are not an object"};
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number()) return Invalid{"invalid JWT: exp is missing"};
    // A token expires at the exact second: with exp 1000 it passes at 999 and fails at 1000. Only
    // this result sets the second member, which lets callers tell expiry from other failures.
    if (exp->get<double>() <= static_cast<double>(now)) return Invalid{"JWT expired", true};
    return claims;
}

}  // namespace quillmoth::backend::jwt
