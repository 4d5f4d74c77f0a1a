/*
 * Works out where the program runs from and what is installed around it, and reads the port out of
 * a local backend address. The backend search and the marker check both take a program directory
 * and derive the same private library directory from it. File system errors count as "not there"
 * and aren't thrown.
 */
#include "quillmoth/desktop/install_layout.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <string>

namespace quillmoth::desktop {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
    std::error_code error;
    // The file type is tested too, because a directory can also carry execute permission and
    // access would accept it.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path private_lib_dir(const std::filesystem::path& program_dir) {
    // For /usr/bin this gives /usr/lib/quillmoth.
    return program_dir.parent_path() / "lib" / "quillmoth";
}

}  // namespace

std::filesystem::path running_program_directory() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link can't be read, the working directory stands in for it.
    if (error) return std::filesystem::current_path(error);
    return program.parent_path();
}

std::optional<std::filesystem::path> find_bundled_backend(
    const std::filesystem::path& program_dir) {
    const std::array candidates{program_dir / kBackendProgram,
                                private_lib_dir(program_dir) / kBackendProgram};
    // The order matters: a backend beside the program wins over one in the private library
    // directory.
    for (const auto& candidate : candidates) {
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

bool is_package_managed(const std::filesystem::path& program_dir) {
    std::error_code error;
    return std::filesystem::exists(private_lib_dir(program_dir) / kPackageManagedMarker, error);
}

std::optional<std::uint16_t> local_backend_port(std::string_view url) {
    constexpr std::array<std::string_view, 2> kLocalOrigins{"http://127.0.0.1:",
                                                            "http://localhost:"};
    for (const auto origin : kLocalOrigins) {
        if (!url.starts_with(origin)) continue;
        const std::string_view rest = url.substr(origin.size());
        const auto end = rest.find('/');
        const std::string_view digits = rest.substr(0, end);
        // Only a bare origin passes: a port followed by nothing or by a single `/` is accepted,
        // while `:8080/api` gives nothing.
        if (end != std::string_view::npos && rest.substr(end) != "/") return std::nullopt;
        unsigned port = 0;
        const auto [stop, failure] =
            std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // `stop` must have reached the end, or `80x` would be read as port 80.
        if (failure != std::errc() || stop != digits.data() + digits.size() || digits.empty() ||
            port == 0 || port > 65535) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

}  // namespace quillmoth::desktop
