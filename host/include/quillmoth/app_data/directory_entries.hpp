#pragma once

#include <dirent.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace quillmoth::app_data {

// One step of a walk through a folder.
struct DirectoryStep {
    enum class Kind { entry, unreadable, end };
    Kind kind = Kind::end;
    std::filesystem::path path;  // set for `entry`
};

// Where a walk takes its steps from: a folder on disk, or a test's own sequence.
using NextDirectoryStep = std::function<DirectoryStep()>;

// The entries of one folder in the order the file system gives them, "." and ".." left out. An
// entry the system fails to read is reported as `unreadable` and the walk goes on past it; a
// stream that keeps failing ends the walk, since it would otherwise never end.
class DirectoryEntries {
  public:
    // std::nullopt when the folder does not exist; throws CommandError for any other failure.
    [[nodiscard]] static std::optional<DirectoryEntries> open(const std::filesystem::path& dir);

    [[nodiscard]] DirectoryStep next();

  private:
    struct Closer {
        void operator()(DIR* stream) const { ::closedir(stream); }
    };
    DirectoryEntries(std::filesystem::path dir, DIR* stream)
        : dir_(std::move(dir)), stream_(stream) {}

    std::filesystem::path dir_;
    std::unique_ptr<DIR, Closer> stream_;
    int failures_in_a_row_ = 0;
};

}  // namespace quillmoth::app_data
