#pragma once

#include <filesystem>

namespace quillmoth::app_data {

// Where the application keeps its per-user data. Asked again on every use, so that nothing about
// the location is cached between commands.
class PathService {
  public:
    virtual ~PathService() = default;
    // The application's data folder (not created); throws CommandError when it cannot be known.
    [[nodiscard]] virtual std::filesystem::path app_data_dir() const = 0;
};

// The platform's rule: $XDG_DATA_HOME (or ~/.local/share) joined with the application identifier.
class PlatformPathService final : public PathService {
  public:
    [[nodiscard]] std::filesystem::path app_data_dir() const override;
};

// A fixed folder, for tests and tools.
class FixedPathService final : public PathService {
  public:
    explicit FixedPathService(std::filesystem::path root) : root_(std::move(root)) {}
    [[nodiscard]] std::filesystem::path app_data_dir() const override { return root_; }

  private:
    std::filesystem::path root_;
};

// The per-user data home of the platform ($XDG_DATA_HOME, else ~/.local/share).
[[nodiscard]] std::filesystem::path user_data_home();

// Creates `dir` and its missing parents (mode 0777 before the umask); throws CommandError.
void create_dir_all(const std::filesystem::path& dir);

[[nodiscard]] std::filesystem::path app_root(const PathService& paths);
// The sketches folder, created if missing.
[[nodiscard]] std::filesystem::path sketches_dir(const PathService& paths);
// Start-up preparation: drops an empty legacy "preferences" folder and creates the sketches
// folder. Failures are logged, never thrown.
void ensure_dirs(const PathService& paths);

}  // namespace quillmoth::app_data
