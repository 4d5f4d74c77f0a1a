#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "gui_support.hpp"
#include "temp_dir.hpp"

namespace quillmoth::gui_testing {

inline std::string required_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

inline std::filesystem::path artifacts_dir() {
    const char* dir = std::getenv("QM_GUI_ARTIFACTS_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// The real program on a virtual desktop, with its own data folders and a WebDriver session on its
// web view, ready once the page has loaded with the host marker.
class RunningApp {
  public:
    RunningApp(const VirtualDesktop& desktop, const std::filesystem::path& home,
               const std::string& log_name)
        : RunningApp(desktop, home, log_name, binary(), {}) {}

    // The program at `program` (a copy, for tests that replace it) with `extra_env` added.
    RunningApp(const VirtualDesktop& desktop, const std::filesystem::path& home,
               const std::string& log_name, const std::string& program,
               const std::map<std::string, std::string>& extra_env)
        : callback_port_(free_port()),
          env_(environment_with(
              {{"DISPLAY", desktop.display_name()},
               {"GDK_BACKEND", "x11"},
               {"NO_AT_BRIDGE", "1"},
               {"HOME", home.string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_CACHE_HOME", (home / "cache").string()},
               {"XDG_RUNTIME_DIR", (home / "runtime").string()},
               {"QUILLMOTH_OAUTH_CALLBACK_PORT", std::to_string(callback_port_)}})) {
        std::filesystem::create_directories(home / "runtime");
        ::chmod((home / "runtime").c_str(), 0700);
        inspector_port_ = free_port();
        auto app_env = env_;
        for (const auto& [name, value] : extra_env) app_env[name] = value;
        app_env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port_);
        process_.emplace(std::vector<std::string>{program, "--automation"}, app_env,
                         artifacts_dir() / log_name);
        attach();
    }

    // After the program started itself again in the same process (a restart): a WebDriver
    // session on the new start's page.
    void reattach() {
        driver_.reset();
        attach();
    }

    static std::string binary() { return required_env("QM_QUILLMOTH_BIN"); }
    [[nodiscard]] const std::map<std::string, std::string>& env() const { return env_; }
    [[nodiscard]] std::uint16_t callback_port() const { return callback_port_; }
    [[nodiscard]] Process& process() { return *process_; }
    [[nodiscard]] WebDriver& page() { return *driver_; }

    // Asks the program to close its window, as the title bar's close button does.
    // The page may vanish before the driver hears back, so the driver's answer is not awaited.
    void close_window() {
        try {
            (void)page().execute(
                "window.__QUILLMOTH_INTERNALS__.invoke('desktop_window_close'); return true;");
        } catch (const std::runtime_error&) {
        }
    }

  private:
    void attach() {
        driver_.emplace(inspector_port_, env_);
        const bool loaded = poll_until([this] {
            return driver_->execute(
                       "return document.readyState === 'complete' && "
                       "window.__QUILLMOTH_HOST__ === true;") == true;
        });
        if (!loaded) throw std::runtime_error("the page did not load");
    }

    std::uint16_t callback_port_;
    std::uint16_t inspector_port_ = 0;
    std::map<std::string, std::string> env_;
    std::optional<Process> process_;
    std::optional<WebDriver> driver_;
};

}  // namespace quillmoth::gui_testing
