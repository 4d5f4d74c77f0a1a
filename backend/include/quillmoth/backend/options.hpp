#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoth::backend {

struct Options {
    std::uint16_t port = 0;  // 0: the system picks a free port
    std::filesystem::path data_dir;
    bool show_help = false;
    std::string publishable_key;  // empty: the build's publishable key
    bool confirm_email = false;   // sign-up waits for the e-mail address to be confirmed
    bool open_mailbox = false;    // the mailbox page answers without the service credential
    std::vector<std::string> redirect_origins;  // web origins sign-in may return to
    std::string public_url;    // base of public links; empty: this server's own URL
    std::string database_url;  // postgresql://... to serve from PostgreSQL; empty: SQLite
};

struct OptionsError {
    std::string message;
};

inline constexpr std::string_view kUsage =
    "usage: quillmoth-backend --data-dir DIR [--port N] [options]\n"
    "\n"
    "The local Quillmoth backend. Listens on 127.0.0.1 only.\n"
    "\n"
    "  --data-dir DIR          folder for the database and secrets (created if missing)\n"
    "  --port N                TCP port; 0 or absent picks a free one\n"
    "  --publishable-key KEY   the key clients send as apikey (default: the build's key)\n"
    "  --confirm-email         sign-up needs a confirmed e-mail address before sign-in\n"
    "  --open-mailbox          local development only: anyone may read /auth/v1/mailbox\n"
    "  --redirect-origin URL   a web origin sign-in may redirect to (repeatable)\n"
    "  --public-url URL        base URL of view links and session links\n"
    "  --database URL          serve from PostgreSQL (postgresql://...) instead of SQLite\n"
    "  --help                  print this text\n";

std::variant<Options, OptionsError> parse_options(std::span<const std::string_view> args);

}  // namespace quillmoth::backend
