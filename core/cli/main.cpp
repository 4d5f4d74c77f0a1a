// quillmoth-cli: the drawing core on the command line.
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "quillmoth/engine/version.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: quillmoth-cli [--version] [--help]\n"
    "\n"
    "The Quillmoth drawing core on the command line.\n"
    "\n"
    "  --version   print the version and exit\n"
    "  --help      print this text and exit\n";

int run(std::span<const std::string_view> args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << quillmoth::engine::core_version() << '\n';
        return 0;
    }
    std::cerr << "quillmoth-cli: unknown command '" << args[0] << "'\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return run(args);
}
