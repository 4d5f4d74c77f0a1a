/*
 * Finds the program's folder through Linux's /proc/self/exe and tests two font folders relative to
 * it, using error_code overloads so that a failed lookup gives none instead of throwing.
 */
#include "bundled_fonts.hpp"

#include <array>
#include <system_error>

namespace quillmoth::cli {

std::optional<std::filesystem::path> programDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program.parent_path();
}

std::optional<std::filesystem::path> findBundledFontDirectory(
    const std::filesystem::path& programDir) {
    const std::array candidates{programDir / "fonts",
                                programDir / ".." / "share" / "quillmoth" / "fonts"};
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate / "DejaVuSans.ttf", error)) {
            // Removes the ".." textually: /opt/bin/../share/quillmoth/fonts becomes
            // /opt/share/quillmoth/fonts.
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

}  // namespace quillmoth::cli
