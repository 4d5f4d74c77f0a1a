#pragma once

#include <filesystem>
#include <optional>

namespace quillmoth::cli {

// The folder of the running program (from the system, not from the command line); none when
// the system cannot tell.
std::optional<std::filesystem::path> programDirectory();

// Where the bundled text faces are for a program in `programDir`: a `fonts` folder next to it
// (a build or an unpacked archive), else the installed data folder `../share/quillmoth/fonts`.
// A folder counts only when it holds the regular face, DejaVuSans.ttf.
std::optional<std::filesystem::path> findBundledFontDirectory(
    const std::filesystem::path& programDir);

}  // namespace quillmoth::cli
