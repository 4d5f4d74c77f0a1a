#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/commands.hpp"
#include "quillmoth/desktop/json.hpp"
#include "quillmoth/desktop/launch_options.hpp"
#include "shell/app_config.hpp"
#include "shell/command_queue.hpp"
#include "shell/embedded_backend.hpp"
#include "shell/main_window.hpp"

namespace quillmoth::shell {

// The running desktop application: its configuration, its one window and the facilities the page
// reaches through the bridge. Main thread only, except where a method says otherwise.
class Shell final : public desktop::MainWindowLookup, public std::enable_shared_from_this<Shell> {
  public:
    Shell(AppConfig config, desktop::LaunchOptions options);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    ~Shell() override;

    // Creates the window "main" from the configuration (realised, not yet shown).
    void create_main_window();
    // The set-up hook: folders, sign-in listener, window look, URL scheme registration.
    void setup();
    void show_main_window();

    [[nodiscard]] desktop::WindowControl* main_window() override;
    [[nodiscard]] MainWindow* find_main_window() { return window_.get(); }

    // Runs a native command on the main thread.
    [[nodiscard]] Json run_command(std::string_view name, Json args,
                                   desktop::BinaryArguments binary = {});
    // The page's calls, run one at a time in order.
    [[nodiscard]] CommandQueue& calls() { return *calls_; }

    // Delivers an event to every listener in the page.
    void emit(std::string_view event, const Json& payload);
    // Un-minimises and focuses the main window, if there is one.
    void raise_main_window();
    // A second start of the program handed its arguments over.
    void handle_second_instance(const std::vector<std::string>& arguments);

    [[nodiscard]] const AppConfig& config() const { return config_; }
    [[nodiscard]] const desktop::LaunchOptions& launch_options() const { return options_; }
    // The deep links that opened the program (its own command line).
    [[nodiscard]] const std::vector<std::string>& launch_deep_links() const {
        return options_.deep_links;
    }

    // The bundled backend this program started, which lives as long as the program.
    void keep_embedded_backend(std::unique_ptr<EmbeddedBackend> backend) {
        embedded_backend_ = std::move(backend);
    }
    // Before the program ends or replaces itself with a new start: the port must be free then,
    // so that a new start runs (and owns) a backend of its own.
    void stop_embedded_backend() { embedded_backend_.reset(); }

  private:
    void restyle_main_window();

    AppConfig config_;
    desktop::LaunchOptions options_;
    app_data::PlatformPathService paths_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<CommandQueue> calls_;
    std::unique_ptr<EmbeddedBackend> embedded_backend_;
};

}  // namespace quillmoth::shell
