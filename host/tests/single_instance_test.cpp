#include "shell/single_instance.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.hpp"

namespace quillmoth::shell {
namespace {

using quillmoth::testing::TempDir;

// One running copy per data folder, however the folder is spelled: a second copy on the same
// folder would fail to take the sign-in port and write the same files.
TEST(SingleInstance, EverySpellingOfTheDataFolderMeetsTheRunningCopy) {
    TempDir root;
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const auto data = root.path() / "home" / ".local" / "share" / "app";
    std::filesystem::create_directories(data);
    std::filesystem::create_directory_symlink(root.path() / "home", root.path() / "link");

    const auto first = SingleInstance::acquire(app_data::FixedPathService(data), "app");
    ASSERT_TRUE(first->is_primary());
    for (const std::string& spelling :
         {root.path().string() + "/home/.local//share/app", data.string() + "/.",
          (root.path() / "home" / ".local" / "x" / ".." / "share" / "app").string(),
          (root.path() / "link" / ".local" / "share" / "app").string()}) {
        const auto second = SingleInstance::acquire(app_data::FixedPathService(spelling), "app");
        EXPECT_FALSE(second->is_primary()) << spelling;
    }
    const auto other =
        SingleInstance::acquire(app_data::FixedPathService(root.path() / "b"), "app");
    EXPECT_TRUE(other->is_primary());
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace quillmoth::shell
