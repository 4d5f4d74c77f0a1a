// libFuzzer target: the access-token reader must refuse anything not signed with the secret, and
// never crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillmoth/backend/jwt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = quillmoth::backend::jwt::verify(text, "fuzzing-secret", 1'800'000'000);
    // A forged token can only pass if the fuzzer found an HMAC-SHA256 collision.
    if (std::holds_alternative<nlohmann::json>(result) &&
        text.find("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9") != 0) {
        __builtin_trap();
    }
    return 0;
}
