/*
 * Wraps libsodium in functions that take string views and return raw bytes or text as strings. Raw
 * results such as digests may contain zero bytes, so their length comes from the string, not from
 * a terminator. Callers reach the library through ensure_sodium, directly or by way of the helper
 * they build on. Decoders answer bad input with nullopt, while a library that will not start or a
 * failed password hash throws.
 */
#include "quillmoth/backend/crypto.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace quillmoth::backend::crypto {
namespace {

void ensure_sodium() {
    // The static runs sodium_init once, even when threads arrive together, and keeps its result,
    // so after a failure each later call throws again.
    static const int ready = sodium_init();
    if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string encode(std::string_view bytes, int variant) {
    // The encoded length counts a terminating zero: one byte in the padded variant gives 5. The
    // resize below cuts that zero off again.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes_of(bytes), bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> decode(std::string_view text, int variant) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Decoding may stop early at a foreign character and still return 0, so end must also have
    // reached the end of the text. Empty text gives an empty string, not nullopt.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string to_hex(std::string_view bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes_of(bytes), bytes.size());
    out.pop_back();
    return out;
}

}  // namespace

std::string random_bytes(std::size_t count) {
    ensure_sodium();
    std::string out(count, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string random_hex(std::size_t byte_count) {
    return to_hex(random_bytes(byte_count));
}

std::string random_uuid() {
    std::string bytes = random_bytes(16);
    // Byte 6 takes the version 4 nibble and byte 8 the variant bits, so 0xff becomes 0x4f and
    // 0xbf. The other 122 bits stay random.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = to_hex(bytes);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
           hex.substr(16, 4) + '-' + hex.substr(20);
}

std::string base64url_encode(std::string_view bytes) {
    ensure_sodium();
    return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64url_decode(std::string_view text) {
    ensure_sodium();
    return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string base64_encode(std::string_view bytes) {
    ensure_sodium();
    return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::optional<std::string> base64_decode(std::string_view text) {
    ensure_sodium();
    return decode(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string sha256(std::string_view bytes) {
    ensure_sodium();
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()), bytes_of(bytes), bytes.size());
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    return to_hex(sha256(bytes));
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    ensure_sodium();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, bytes_of(key), key.size());
    crypto_auth_hmacsha256_update(&state, bytes_of(message), message.size());
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    ensure_sodium();
    // Comparing digests keeps the time independent of where the texts differ and of their length.
    const std::string da = sha256(a);
    const std::string db = sha256(b);
    // Both digests are 32 bytes long, so one length fits even when a and b differ in size.
    return sodium_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::string hash_password(std::string_view password) {
    ensure_sodium();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    // The zero-terminated result carries its salt and cost settings, so verifying needs no other
    // stored value.
    return std::string(out.data());
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
    ensure_sodium();
    // The library reads up to a zero byte, which a string view does not promise, hence the copy. A
    // malformed hash gives false, like a wrong password.
    const std::string hash(stored_hash);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace quillmoth::backend::crypto
