/*
 * Keeps one PKCE code verifier in a file under the app root, so that a sign-in can be finished
 * even after a restart. Saving writes the text as given; the checks happen on loading, which trims
 * the text and returns it only when it is a valid verifier.
 */
#include "quillmoth/oauth/pkce_store.hpp"

#include <unistd.h>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::oauth {
namespace {

// The length range here and the characters in is_verifier_char are those PKCE allows for a code
// verifier.
constexpr std::size_t kMinVerifierLength = 43;
constexpr std::size_t kMaxVerifierLength = 128;
// Far above any valid verifier with white space around it; more is not read.
constexpr std::uint64_t kMaxStoreBytes = 1U << 16U;

bool is_verifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    // A first match guarantees a last one, so the length cannot underflow: " ab\n" gives first 1,
    // last 2 and length 2.
    const auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool is_valid_verifier(std::string_view verifier) {
    if (verifier.size() < kMinVerifierLength || verifier.size() > kMaxVerifierLength) return false;
    for (const char c : verifier) {
        if (!is_verifier_char(c)) return false;
    }
    return true;
}

// Creates the app root as a side effect, also when called just to load or clear.
std::filesystem::path pkce_store_path(const app_data::PathService& paths) {
    const auto root = app_data::app_root(paths);
    app_data::create_dir_all(root);
    return root / "oauth-pkce.json";
}

void save_oauth_pkce(const app_data::PathService& paths, std::string_view verifier) {
    // A sign-in secret: readable by its owner only, from the first byte on (the temporary file
    // too).
    app_data::write_file_atomically(pkce_store_path(paths), verifier, 0600);
}

// A CommandError from the read and text that fails validation both count as no stored verifier.
std::optional<std::string> load_oauth_pkce(const app_data::PathService& paths) {
    const auto path = pkce_store_path(paths);
    std::string stored;
    try {
        stored = app_data::read_whole_file(path, kMaxStoreBytes);
    } catch (const CommandError&) {
        return std::nullopt;
    }
    const auto verifier = trim_white_space(stored);
    if (!is_valid_verifier(verifier)) return std::nullopt;
    return std::string(verifier);
}

// The result of unlink is ignored, so clearing twice is harmless.
void clear_oauth_pkce(const app_data::PathService& paths) {
    (void)::unlink(pkce_store_path(paths).c_str());
}

}  // namespace quillmoth::oauth
