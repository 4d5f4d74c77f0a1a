#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/command_error.hpp"
#include "shell/facilities.hpp"

namespace quillmoth::shell {

namespace {

// The program's file now. After an update replaced it, /proc/self/exe still names the old,
// deleted file, so the new start must go through the path.
std::string current_executable() {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return "/proc/self/exe";
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

}  // namespace

void restart_process(const std::vector<std::string>& arguments) {
    // exec keeps the process but drops every descriptor opened close-on-exec, including the
    // single-instance lock, so the new start becomes the running copy.
    std::vector<std::string> owned{current_executable()};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(owned.front().c_str(), argv.data());
    throw_errno();
}

}  // namespace quillmoth::shell
