#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmoth::update {

// A refused update; the message is the text the user sees.
class UpdateError : public std::runtime_error {
  public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

// An Ed25519 public key of the minisign tool with its key id.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// Reads the configured key: base64 of a minisign public-key file (an "untrusted comment:" line,
// then the key line), or the key line alone. Throws UpdateError.
[[nodiscard]] MinisignPublicKey parse_minisign_public_key(std::string_view configured);

// Checks `data` against a minisign signature (the text of a .minisig file, or base64 of it):
// the key id, the signature over the data (BLAKE2b-512 prehashed or, for legacy signatures, the
// data itself) and the global signature over the trusted comment. Throws UpdateError.
void verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                     const MinisignPublicKey& public_key);

}  // namespace quillmoth::update
