/*
 * Checks an update against a minisign Ed25519 signature with libsodium. Key and signature text may
 * each be a minisign file or base64 of one; both are unwrapped, split into trimmed lines and
 * decoded into fixed byte layouts. Verification goes through the format, the key id, the data and
 * finally the signed comment, and the first mismatch throws UpdateError. Returning normally is the
 * only sign of success.
 */
#include "quillmoth/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace quillmoth::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The final space belongs to the prefix, because the signed comment text starts right after it.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init returns 1 when the library is already running, so repeated calls are fine and only a
// negative result is a failure.
void ensure_sodium() {
    if (sodium_init() < 0) throw UpdateError("The signature checker could not start.");
}

std::vector<std::uint8_t> decode_base64(std::string_view text, const char* what) {
    // Base64 text never decodes to more bytes than it has characters, so this buffer is large
    // enough; 56 characters give at most 42 bytes. The length reported by the decoder then trims
    // it.
    std::vector<std::uint8_t> bytes(text.size());
    size_t length = 0;
    // Spaces and line breaks are skipped. With a null end pointer, other characters left over
    // after the base64 count as an error.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \r\n\t", &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        throw UpdateError(std::string("The update's ") + what + " is not valid base64.");
    }
    bytes.resize(length);
    return bytes;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Returns views into the given text, which must outlive them. Trimming removes carriage returns
// and blank lines are dropped, so a file with Windows line ends or a trailing newline gives the
// same lines.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trim(text.substr(0, end));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A text that is either a minisign file itself or base64 of one.
std::string minisign_file_text(std::string_view given, const char* what) {
    const auto trimmed = trim(given);
    if (starts_with(trimmed, kUntrustedPrefix)) return std::string(trimmed);
    const auto bytes = decode_base64(trimmed, what);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

MinisignPublicKey parse_minisign_public_key(std::string_view configured) {
    ensure_sodium();
    const auto trimmed = trim(configured);
    if (trimmed.empty()) throw UpdateError("No update public key is configured.");
    std::string file;
    // A bare key line: 42 bytes encode to 56 characters without padding, and the leading bytes E
    // and d come out as RW.
    if (trimmed.size() == 56 && trimmed.substr(0, 2) == "RW") {
        file = std::string(trimmed);
    } else {
        const auto lines = lines_of(minisign_file_text(trimmed, "public key"));
        if (lines.empty()) throw UpdateError("The update public key is empty.");
        // In a key file the key is the last line that is not blank, below the comment.
        file = std::string(lines.back());
    }
    const auto bytes = decode_base64(file, "public key");
    // The layout is 2 algorithm bytes, 8 bytes of key id and 32 bytes of key, 42 in all, which
    // gives the offsets 2 and 10 used below.
    if (bytes.size() != 42 || bytes[0] != 'E' || bytes[1] != 'd') {
        throw UpdateError("The update public key is not a minisign Ed25519 key.");
    }
    MinisignPublicKey key;
    std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

void verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                     const MinisignPublicKey& public_key) {
    ensure_sodium();
    // Kept in a named string because the lines below are views into it.
    const std::string file = minisign_file_text(signature, "signature");
    const auto lines = lines_of(file);
    // The four lines are a comment, the signature, the signed comment and the signature that
    // covers it.
    if (lines.size() != 4 || !starts_with(lines[0], kUntrustedPrefix) ||
        !starts_with(lines[2], kTrustedPrefix)) {
        throw UpdateError("The update's signature is not a minisign signature.");
    }
    const auto signature_bytes = decode_base64(lines[1], "signature");
    // 2 algorithm bytes, 8 bytes of key id and a 64-byte signature make 74.
    if (signature_bytes.size() != 74 || signature_bytes[0] != 'E') {
        throw UpdateError("The update's signature is not a minisign signature.");
    }
    // An upper-case D means the signature covers a BLAKE2b hash of the data; a lower-case d means
    // it covers the data itself.
    const bool prehashed = signature_bytes[1] == 'D';
    if (!prehashed && signature_bytes[1] != 'd') {
        throw UpdateError("The update's signature uses an unknown algorithm.");
    }
    // The id is only a label. Comparing it first gives a clearer message than a failed signature
    // check would.
    if (!std::equal(public_key.key_id.begin(), public_key.key_id.end(),
                    signature_bytes.begin() + 2)) {
        throw UpdateError("The update is signed with a different key.");
    }
    const std::uint8_t* sig = signature_bytes.data() + 10;

    // Declared outside the branch because message may point into it until the check below.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const std::uint8_t> message = data;
    if (prehashed) {
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        message = digest;
    }
    if (crypto_sign_verify_detached(sig, message.data(), message.size(), public_key.key.data()) !=
        0) {
        throw UpdateError("The update's signature is not valid.");
    }

    // The trusted comment is signed together with the signature, so it cannot be swapped.
    const auto trusted = lines[2].substr(kTrustedPrefix.size());
    const auto global = decode_base64(lines[3], "signature");
    if (global.size() != crypto_sign_BYTES) {
        throw UpdateError("The update's signature is not a minisign signature.");
    }
    // Rebuilds the exact bytes that were signed: the 64 signature bytes, then the comment text
    // without its prefix. A comment of 20 bytes gives 84.
    std::vector<std::uint8_t> signed_comment(sig, sig + crypto_sign_BYTES);
    signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(global.data(), signed_comment.data(), signed_comment.size(),
                                    public_key.key.data()) != 0) {
        throw UpdateError("The update's signature is not valid.");
    }
}

}  // namespace quillmoth::update
