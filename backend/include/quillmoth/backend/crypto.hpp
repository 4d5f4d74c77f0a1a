#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend::crypto {

// Thin wrappers over libsodium. sodium_init() runs once on first use.
std::string random_bytes(std::size_t count);
std::string random_hex(std::size_t byte_count);  // lowercase, two digits per byte
std::string random_uuid();                       // version 4, lowercase

std::string base64url_encode(std::string_view bytes);  // no padding
std::optional<std::string> base64url_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);  // standard alphabet, padded
std::optional<std::string> base64_decode(std::string_view text);

std::string sha256(std::string_view bytes);  // raw 32 bytes
std::string sha256_hex(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view message);  // raw 32 bytes
bool equal_constant_time(std::string_view a, std::string_view b);

// Argon2id in libsodium's self-describing string form.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

}  // namespace quillmoth::backend::crypto
