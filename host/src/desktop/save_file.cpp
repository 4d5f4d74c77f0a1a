#include "quillmoth/desktop/save_file.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {
namespace {

// A link chosen in the dialog is followed, so the file it names is replaced, not the link.
std::filesystem::path resolve_link(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

}  // namespace

void save_file(const std::string& path, std::string_view data) {
    const auto target = resolve_link(path);
    // A replaced file keeps its permissions; a new one gets those of a plainly created file.
    mode_t mode = 0666;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) mode = info.st_mode & 07777;
    app_data::write_file_atomically(target, data, mode);
}

}  // namespace quillmoth::desktop
