#include "quillmoth/desktop/install_layout.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "quillmoth/update/minisign.hpp"
#include "quillmoth/update/updater.hpp"
#include "temp_dir.hpp"

namespace quillmoth::desktop {
namespace {

using quillmoth::testing::TempDir;
using quillmoth::testing::write_text;

void make_program(const std::filesystem::path& path, mode_t mode = 0755) {
    write_text(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), mode);
}

TEST(InstallLayout, FindsTheBundledBackendBesideTheProgramOrInItsPrivateFolder) {
    const TempDir root;
    const auto bin = root.path() / "prefix" / "bin";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(find_bundled_backend(bin), std::nullopt);

    // Not executable: not a program to start.
    const auto installed = root.path() / "prefix" / "lib" / "quillmoth" / "quillmoth-backend";
    make_program(installed, 0644);
    EXPECT_EQ(find_bundled_backend(bin), std::nullopt);
    ::chmod(installed.c_str(), 0755);
    EXPECT_EQ(find_bundled_backend(bin), installed);

    // The build tree keeps every program in one folder; that one wins.
    make_program(bin / "quillmoth-backend");
    EXPECT_EQ(find_bundled_backend(bin), bin / "quillmoth-backend");
}

TEST(InstallLayout, APackageMarkerBesideTheProgramMeansThePackageManagerOwnsIt) {
    const TempDir root;
    const auto bin = root.path() / "usr" / "bin";
    std::filesystem::create_directories(bin);
    EXPECT_FALSE(is_package_managed(bin));
    write_text(root.path() / "usr" / "lib" / "quillmoth" / "package-managed", "");
    EXPECT_TRUE(is_package_managed(bin));
}

TEST(InstallLayout, OnlyAPlainLocalAddressWithAPortIsServedByTheBundledBackend) {
    const struct {
        std::string url;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"http://127.0.0.1:54321", 54321},
        {"http://localhost:8080", 8080},
        {"http://127.0.0.1:54321/", 54321},
        {"http://127.0.0.1:65535", 65535},
        {"http://127.0.0.1", std::nullopt},
        {"http://127.0.0.1:", std::nullopt},
        {"http://127.0.0.1:0", std::nullopt},
        {"http://127.0.0.1:65536", std::nullopt},
        {"http://127.0.0.1:+80", std::nullopt},
        {"http://127.0.0.1:80x", std::nullopt},
        {"http://127.0.0.1:80/rest", std::nullopt},
        {"http://127.0.0.1.example.com:80", std::nullopt},
        {"https://127.0.0.1:54321", std::nullopt},
        {"http://192.168.1.4:54321", std::nullopt},
        {"https://project.example.co", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(local_backend_port(c.url), c.port) << c.url;
}

TEST(InstallLayout, APackageManagedProgramIsNeverOfferedNorInstallsAnUpdate) {
    // The endpoint is never asked: the refusal comes first.
    update::UpdateSource source{"https://updates.invalid/update.json", "key", "0.1.0", true};
    EXPECT_EQ(update::check_update(source), nullptr);
    try {
        update::download_and_install_update(source);
        FAIL() << "installed an update into a package-managed program";
    } catch (const update::UpdateError& error) {
        EXPECT_STREQ(error.what(),
                     "This Quillmoth is updated through the system's package manager.");
    }
}

}  // namespace
}  // namespace quillmoth::desktop
