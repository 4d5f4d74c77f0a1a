#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace quillmoth::backend::jwt {

// Signs the claims as an HS256 JSON Web Token.
std::string sign(const nlohmann::json& claims, std::string_view secret);

struct Invalid {
    std::string message;  // shown to the client as is
    bool expired = false;
};

// Reads a token: only HS256 signed with `secret` is accepted, and a token whose `exp` is not
// after `now` (seconds since the epoch) is refused. Answers the claims object.
std::variant<nlohmann::json, Invalid> verify(std::string_view token, std::string_view secret,
                                             std::int64_t now);

}  // namespace quillmoth::backend::jwt
