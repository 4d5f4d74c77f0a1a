#include "quillmoth/app_data/paths.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/log.hpp"

namespace quillmoth::app_data {
namespace {

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::filesystem::path user_data_home() {
    // Relative values are invalid under the XDG rules and are ignored.
    const std::filesystem::path xdg = env_or_empty("XDG_DATA_HOME");
    if (xdg.is_absolute()) return xdg;
    const std::filesystem::path home = env_or_empty("HOME");
    if (home.is_absolute()) return home / ".local" / "share";
    throw CommandError(
        "could not determine the data folder: neither XDG_DATA_HOME nor HOME is set");
}

std::filesystem::path PlatformPathService::app_data_dir() const {
    return user_data_home() / std::string(build_config::kIdentifier);
}

void create_dir_all(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) throw CommandError(error);
}

std::filesystem::path app_root(const PathService& paths) {
    return paths.app_data_dir();
}

std::filesystem::path sketches_dir(const PathService& paths) {
    const auto dir = app_root(paths) / "sketches";
    create_dir_all(dir);
    return dir;
}

void ensure_dirs(const PathService& paths) {
    try {
        const auto root = app_root(paths);
        const auto legacy = root / "preferences";
        std::error_code ignored;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(legacy, ignored))) {
            // remove() only succeeds on an empty folder; a non-empty one stays.
            std::filesystem::remove(legacy, ignored);
        }
        const auto sketches = sketches_dir(paths);
        // Only one copy of the program runs per data folder, so no write is in flight now: any
        // temporary file is what a killed write left behind.
        remove_stale_temporary_files(sketches);
        remove_stale_temporary_files(root);
    } catch (const CommandError& error) {
        log_line(std::string("Could not create app data folders: ") + error.what());
    }
}

}  // namespace quillmoth::app_data
