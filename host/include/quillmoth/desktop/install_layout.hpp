#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmoth::desktop {

// The program's companions are found relative to the program itself, so that the same files work
// from the build tree (everything in one folder), from a system package and from a per-user
// install (PREFIX/bin/quillmoth with PREFIX/lib/quillmoth beside it).

// The folder of the running program.
[[nodiscard]] std::filesystem::path running_program_directory();

// The bundled backend program: beside the program, or in ../lib/quillmoth.
[[nodiscard]] std::optional<std::filesystem::path> find_bundled_backend(
    const std::filesystem::path& program_dir);

// Whether the program was installed by the system's package manager, which then owns its files:
// the package holds a marker in ../lib/quillmoth.
[[nodiscard]] bool is_package_managed(const std::filesystem::path& program_dir);

inline constexpr std::string_view kPackageManagedMarker = "package-managed";
inline constexpr std::string_view kBackendProgram = "quillmoth-backend";

// The port of a backend address that the bundled backend can serve: plain http on this computer
// (127.0.0.1 or localhost) with an explicit port. Nothing for any other address.
[[nodiscard]] std::optional<std::uint16_t> local_backend_port(std::string_view url);

}  // namespace quillmoth::desktop
