#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quillmoth::backend {

struct Options {
    std::uint16_t port = 0;  // 0: the system picks a free port
    std::filesystem::path data_dir;
    bool show_help = false;
};

struct OptionsError {
    std::string message;
};

inline constexpr std::string_view kUsage =
    "usage: quillmoth-backend --data-dir DIR [--port N]\n"
    "\n"
    "The local Quillmoth backend. Listens on 127.0.0.1 only.\n"
    "\n"
    "  --data-dir DIR  folder for the database (created if missing)\n"
    "  --port N        TCP port; 0 or absent picks a free one\n"
    "  --help          print this text\n";

std::variant<Options, OptionsError> parse_options(std::span<const std::string_view> args);

}  // namespace quillmoth::backend
