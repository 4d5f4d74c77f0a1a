#include "quillmoth/backend/options.hpp"

#include <charconv>

namespace quillmoth::backend {
namespace {

std::variant<std::uint16_t, OptionsError> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) {
        return OptionsError{"invalid port '" + std::string(text) + "': expected 0 to 65535"};
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::variant<Options, OptionsError> parse_options(std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.show_help = true;
            return options;
        }
        const bool takes_value = arg == "--port" || arg == "--data-dir";
        if (!takes_value) return OptionsError{"unknown option '" + std::string(arg) + "'"};
        if (i + 1 >= args.size()) return OptionsError{std::string(arg) + " needs a value"};
        const std::string_view value = args[++i];
        if (arg == "--port") {
            auto port = parse_port(value);
            if (auto* error = std::get_if<OptionsError>(&port)) return *error;
            options.port = std::get<std::uint16_t>(port);
        } else {
            options.data_dir = std::filesystem::path(value);
        }
    }
    if (options.data_dir.empty()) return OptionsError{"--data-dir is required"};
    return options;
}

}  // namespace quillmoth::backend
