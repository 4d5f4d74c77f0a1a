/*
 * Installs the real package into the system, runs the program from it and checks that purging
 * takes its files away. SystemInstall ties the package to a block: its constructor runs dpkg -i
 * and its destructor purges, so the test collects the file list inside the block and checks for
 * leftovers after it. In between, the program is pointed at a port where nothing listens, which
 * makes it start its own backend, and it must refuse to update itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "install_support.hpp"
#include "quillmoth/build_config.hpp"
#include "quillmoth/update/updater.hpp"

namespace quillmoth::install_testing {
namespace {

using gui_testing::free_port;
using gui_testing::poll_until;
using gui_testing::RunningApp;
using gui_testing::VirtualDesktop;

const std::string kVersion(build_config::kVersion);

// dpkg-query gives "install ok installed" for a package that is present and can give "unknown ok
// not-installed" for one that is not. The second text contains "installed" too, so it has to be
// ruled out separately.
bool package_installed() {
    const auto answer = run_tool({"/usr/bin/dpkg-query", "-W", "-f=${Status}", "quillmoth"});
    return answer.status == 0 && answer.output.find("installed") != std::string::npos &&
           answer.output.find("not-installed") == std::string::npos;
}

// The package installed into the system for the life of the test, and purged afterwards whatever
// happened in between.
class SystemInstall {
  public:
    // A failed installation is kept in the result instead of thrown, so the test can show dpkg's
    // output and the destructor still purges what was left half done.
    explicit SystemInstall(const std::filesystem::path& deb)
        : result_(run_tool({"/usr/bin/dpkg", "-i", deb.string()})) {}
    SystemInstall(const SystemInstall&) = delete;
    SystemInstall& operator=(const SystemInstall&) = delete;
    ~SystemInstall() { (void)run_tool({"/usr/bin/dpkg", "--purge", "quillmoth"}); }
    [[nodiscard]] const ToolResult& result() const { return result_; }

  private:
    ToolResult result_;
};

std::vector<std::filesystem::path> package_files() {
    const auto listing = run_tool({"/usr/bin/dpkg", "-L", "quillmoth"}).output;
    std::vector<std::filesystem::path> files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Lines that are not absolute paths, such as dpkg's notes about diversions, are left out.
        if (!line.empty() && line.front() == '/') files.emplace_back(line);
    }
    return files;
}

TEST(DebianPackage, InstallsRunsWithItsOwnBackendAndLeavesNothingWhenRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing into the system needs root, as in CI";
    // Purging at the end would otherwise take away a package that the test did not install.
    if (package_installed()) GTEST_SKIP() << "a quillmoth package is installed already";

    // Filled while the package is installed, since dpkg -L has nothing to list after the purge,
    // and declared outside the block to outlive it for the check at the end.
    std::vector<std::filesystem::path> installed_files;
    {
        const SystemInstall install(package_file("_amd64.deb"));
        ASSERT_EQ(install.result().status, 0) << install.result().output;
        installed_files = package_files();
        EXPECT_NE(std::find(installed_files.begin(), installed_files.end(),
                            "/usr/lib/quillmoth/quillmoth-backend"),
                  installed_files.end());

        EXPECT_EQ(first_line(run_tool({"/usr/bin/quillmoth", "--version"}).output),
                  "Quillmoth " + kVersion);
        EXPECT_EQ(first_line(run_tool({"/usr/bin/quillmoth-cli", "--version"}).output), kVersion);
        const auto validation = run_tool(
            {"/usr/bin/desktop-file-validate", "/usr/share/applications/quillmoth.desktop"});
        EXPECT_EQ(validation.status, 0) << validation.output;

        const quillmoth::testing::TempDir home;
        const std::map<std::string, std::string> user{
            {"HOME", home.path().string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
        EXPECT_EQ(first_line(run_tool({"/usr/bin/xdg-mime", "query", "default",
                                       "x-scheme-handler/quillmoth"},
                                      environment_with(user))
                                 .output),
                  "quillmoth.desktop");

        // Nothing answers at the configured local backend: the program runs its own.
        const std::uint16_t backend_port = free_port();
        const std::string backend_url = "http://127.0.0.1:" + std::to_string(backend_port);
        {
            // The program goes before the desktop at the end of this block, and both go before the
            // home folder and the package they use.
            const VirtualDesktop desktop(1280, 800, home.path());
            RunningApp app(
                desktop, home.path(), "quillmoth-debian.log", "/usr/bin/quillmoth",
                {{"QUILLMOTH_BACKEND_URL", backend_url}, {"QUILLMOTH_WEB_BASE_URL", backend_url}});
            EXPECT_TRUE(poll_until([&] {
                return gui_testing::X11Inspector(desktop.display())
                    .client_window_of(app.process().pid())
                    .has_value();
            }));
            EXPECT_TRUE(port_answers(backend_port));
            // The log in the test's own data folder shows that this program started the backend
            // that answered.
            EXPECT_TRUE(std::filesystem::exists(home.path() / "data" / "com.quillmoth.desktop" /
                                                "backend" / "backend.log"));
            EXPECT_TRUE(poll_until([&] {
                return app.page().execute(
                           "return !!document.querySelector('[data-testid=sign-in-screen]');") ==
                       true;
            }));
            // A package-managed program leaves updates to the package manager.
            EXPECT_EQ(app.page().invoke("shell:updater.check"), (Json{{"ok", nullptr}}));
            EXPECT_EQ(app.page().invoke("shell:updater.download_and_install"),
                      (Json{{"error", update::kPackageManagedRefusal}}));
            app.close_window();
            EXPECT_EQ(app.process().wait_for_exit(), 0);
            // The program waited for its backend to end before it exited.
            EXPECT_FALSE(port_answers(backend_port));
        }
    }

    EXPECT_FALSE(package_installed());
    for (const auto& file : installed_files) {
        // Folders such as /usr/bin or the icon theme's belong to other packages too.
        const bool shared_folder = std::filesystem::is_directory(file) &&
                                   file.string().find("quillmoth") == std::string::npos;
        // /usr/bin is skipped because it is still a folder and its path lacks "quillmoth";
        // /usr/lib/quillmoth is not skipped and must be gone, as must the plain files.
        if (shared_folder) continue;
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}

}  // namespace
}  // namespace quillmoth::install_testing
