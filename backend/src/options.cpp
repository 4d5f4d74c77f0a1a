/*
 * Turns the command line into Options, or into the first error met, in one pass from left to
 * right. Flags are handled first; any other argument must be known to takes_value before the next
 * argument is consumed as its value. A repeated option overwrites the earlier value, except that
 * redirect origins add up.
 */
#include "quillmoth/backend/options.hpp"

#include <charconv>

namespace quillmoth::backend {
namespace {

// The whole text must be a number: "80x" stops early, "-1" and "" do not parse, and 70000 parses
// but is over the limit. 0 is allowed.
std::variant<std::uint16_t, OptionsError> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) {
        return OptionsError{"invalid port '" + std::string(text) + "': expected 0 to 65535"};
    }
    return static_cast<std::uint16_t>(value);
}

// Each name here needs its own branch in parse_options, since the last else there stores whatever
// remains as the public address.
bool takes_value(std::string_view arg) {
    return arg == "--port" || arg == "--data-dir" || arg == "--publishable-key" ||
           arg == "--redirect-origin" || arg == "--public-url" || arg == "--database";
}

// "a//" becomes "a" and "///" becomes empty. The public address is later joined directly to a path
// that brings its own slash.
std::string without_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::variant<Options, OptionsError> parse_options(std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Returns before the check for --data-dir, so help works alone; an error in an earlier
        // argument still wins.
        if (arg == "--help" || arg == "-h") {
            options.show_help = true;
            return options;
        }
        if (arg == "--confirm-email") {
            options.confirm_email = true;
            continue;
        }
        if (arg == "--open-mailbox") {
            options.open_mailbox = true;
            continue;
        }
        if (!takes_value(arg)) return OptionsError{"unknown option '" + std::string(arg) + "'"};
        if (i + 1 >= args.size()) return OptionsError{std::string(arg) + " needs a value"};
        // Taken whatever it looks like: "--port --help" reports an invalid port instead of showing
        // help.
        const std::string_view value = args[++i];
        if (arg == "--port") {
            auto port = parse_port(value);
            if (auto* error = std::get_if<OptionsError>(&port)) return *error;
            options.port = std::get<std::uint16_t>(port);
        } else if (arg == "--data-dir") {
            options.data_dir = std::filesystem::path(value);
        } else if (arg == "--publishable-key") {
            options.publishable_key = std::string(value);
        } else if (arg == "--database") {
            if (!value.starts_with("postgresql://") && !value.starts_with("postgres://"))
                return OptionsError{"--database expects a postgresql:// address"};
            options.database_url = std::string(value);
        } else if (arg == "--redirect-origin") {
            options.redirect_origins.push_back(without_trailing_slashes(value));
        } else {
            options.public_url = without_trailing_slashes(value);
        }
    }
    // Also catches a --data-dir given with an empty value.
    if (options.data_dir.empty()) return OptionsError{"--data-dir is required"};
    return options;
}

}  // namespace quillmoth::backend
