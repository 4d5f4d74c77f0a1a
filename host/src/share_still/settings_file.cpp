/*
 * Finds, reads and checks the settings for publishing: the backend address and its service key.
 * The path comes from the environment, the file is read up to a size limit, and the parser takes
 * the two values from NAME=value lines. An unusable file gives one fixed message, while a missing
 * name or a refused address is reported by name.
 */
#include "quillmoth/share_still/settings_file.hpp"

#include <fstream>
#include <optional>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::share_still {
namespace {

constexpr std::string_view kUrlKey = "NEXT_PUBLIC_SUPABASE_URL";
constexpr std::string_view kServiceKey = "SUPABASE_SERVICE_ROLE_KEY";
// A settings file holds two short lines; anything far larger is not one.
constexpr std::streamsize kMaxFileBytes = 64 * 1024;

// Returns a view into text, so the result must not outlive it.
std::string_view trimmed(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

constexpr std::string_view kSpace = " \t\r\n\f\v";

bool is_loopback_host(std::string_view host) {
    // The brackets stay because the caller passes the host as written in the URL.
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// The credential may only travel encrypted or stay on this computer.
bool safe_backend_address(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, scheme_end);
    const std::string_view rest = url.substr(scheme_end + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const auto port_at = authority.rfind(':');
    // A closing bracket at the end means the last colon belongs to an IPv6 address: "[::1]" has no
    // port, while "[::1]:8000" is cut to "[::1]".
    const bool has_port = port_at != std::string_view::npos && authority.back() != ']';
    return is_loopback_host(has_port ? authority.substr(0, port_at) : authority);
}

}  // namespace

std::filesystem::path publishing_settings_path(const EnvironmentLookup& lookup) {
    const std::string variable(kSettingsFileVariable);
    if (const char* given = lookup(variable.c_str()); given != nullptr && *given != '\0') {
        return given;
    }
    std::filesystem::path data_home;
    // Only an absolute path counts; a relative one falls through to HOME.
    if (const char* xdg = lookup("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        data_home = xdg;
    } else if (const char* home = lookup("HOME"); home != nullptr && *home != '\0') {
        data_home = std::filesystem::path(home) / ".local" / "share";
    } else {
        // An empty path is not a regular file, so read_publishing_settings turns it into its usual
        // error.
        return {};
    }
    return data_home / "quillmoth-backend" / "publishing.env";
}

PublishingSettings parse_publishing_settings(std::string_view text) {
    std::optional<std::string> url;
    std::optional<std::string> key;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trimmed(line, kSpace);
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first sign, so the value may itself contain '='.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, equals), kSpace);
        const std::string value(
            trimmed(trimmed(trimmed(line.substr(equals + 1), kSpace), "\""), "'"));
        // A repeated name overwrites the earlier value, so the last one counts.
        if (name == kUrlKey) url = value;
        if (name == kServiceKey) key = value;
    }
    if (!url) throw CommandError("Missing " + std::string(kUrlKey));
    if (!key) throw CommandError("Missing " + std::string(kServiceKey));
    while (!url->empty() && url->back() == '/') url->pop_back();
    // Trailing slashes are gone by now, so request paths that begin with '/' can be appended
    // directly.
    if (!safe_backend_address(*url)) {
        throw CommandError(std::string(kUrlKey) +
                           " must be an https address or one on this computer");
    }
    return {std::move(*url), std::move(*key)};
}

PublishingSettings read_publishing_settings(const std::filesystem::path& file) {
    std::error_code ignored;
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file, ignored) || !in)
        throw CommandError(std::string(kUnavailable));
    // One byte more than the limit, so a file that is too large shows itself without being read to
    // its end.
    std::string text(static_cast<std::size_t>(kMaxFileBytes) + 1, '\0');
    in.read(text.data(), kMaxFileBytes + 1);
    // A file shorter than the buffer sets the fail and end flags, which is the normal case, so
    // only bad() is tested.
    if (in.bad() || in.gcount() > kMaxFileBytes) throw CommandError(std::string(kUnavailable));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse_publishing_settings(text);
}

}  // namespace quillmoth::share_still
