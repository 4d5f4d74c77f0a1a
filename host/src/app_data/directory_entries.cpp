#include "quillmoth/app_data/directory_entries.hpp"

#include <cerrno>
#include <string_view>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::app_data {
namespace {

// Reading the same failing place again gives the same failure; a few tries tell a bad entry,
// which the stream moves past, from a stream that is stuck.
constexpr int kMaxFailuresInARow = 8;

}  // namespace

std::optional<DirectoryEntries> DirectoryEntries::open(const std::filesystem::path& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
        if (errno == ENOENT) return std::nullopt;
        throw_errno();
    }
    return DirectoryEntries(dir, stream);
}

DirectoryStep DirectoryEntries::next() {
    for (;;) {
        if (failures_in_a_row_ >= kMaxFailuresInARow) return {};
        errno = 0;
        const dirent* entry = ::readdir(stream_.get());
        if (entry == nullptr) {
            if (errno == 0) return {};
            ++failures_in_a_row_;
            return {DirectoryStep::Kind::unreadable, {}};
        }
        failures_in_a_row_ = 0;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        return {DirectoryStep::Kind::entry, dir_ / name};
    }
}

}  // namespace quillmoth::app_data
