#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_support.hpp"
#include "running_app.hpp"
#include "temp_dir.hpp"

namespace quillmoth::install_testing {

using gui_testing::environment_with;
using gui_testing::Process;
using gui_testing::required_env;

// The packages made once for every install test (by the fixture that runs scripts/package.sh).
inline std::filesystem::path package_dir() {
    return required_env("QM_PACKAGE_DIR");
}
inline std::filesystem::path source_dir() {
    return required_env("QM_SOURCE_DIR");
}

// The one file in the package folder whose name ends with `suffix`.
inline std::filesystem::path package_file(const std::string& suffix) {
    for (const auto& entry : std::filesystem::directory_iterator(package_dir())) {
        if (entry.path().filename().string().ends_with(suffix)) return entry.path();
    }
    throw std::runtime_error("no *" + suffix + " in " + package_dir().string());
}

struct ToolResult {
    int status = -1;
    std::string output;
};

// Runs a program to its end (however long the machine takes) and answers its status and its
// standard output and error together.
inline ToolResult run_tool(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env = environment_with({})) {
    const quillmoth::testing::TempDir scratch;
    const auto output = scratch.path() / "output";
    Process tool(argv, env, output);
    std::optional<int> status;
    while (!(status = tool.wait_for_exit())) {
    }
    return {*status, quillmoth::testing::read_text(output)};
}

// The first line of a program's output, without its line end.
inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Whether something accepts connections on the loopback port.
inline bool port_answers(std::uint16_t port) {
    try {
        return gui_testing::http_request(port, "GET", "/health").status == 200;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillmoth::install_testing
