#include <unistd.h>

#include <vector>

#include "quillmoth/desktop/command_error.hpp"
#include "shell/facilities.hpp"

namespace quillmoth::shell {

void restart_process(const std::vector<std::string>& arguments) {
    // exec keeps the process but drops every descriptor opened close-on-exec, including the
    // single-instance lock, so the new start becomes the running copy.
    std::vector<std::string> owned{"/proc/self/exe"};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    throw_errno();
}

}  // namespace quillmoth::shell
