#include "quillmoth/desktop/run.hpp"

#include <gtk/gtk.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/app_identity.hpp"
#include "quillmoth/desktop/headless.hpp"
#include "quillmoth/desktop/launch_options.hpp"
#include "quillmoth/desktop/log.hpp"
#include "shell/app_config.hpp"
#include "shell/embedded_backend.hpp"
#include "shell/shell.hpp"
#include "shell/single_instance.hpp"

namespace quillmoth::desktop {
namespace {

std::filesystem::path embedded_backend_dir(const app_data::PathService& paths) {
    try {
        return app_data::app_root(paths) / "backend";
    } catch (const std::exception&) {
        return {};
    }
}

int run_desktop(int argc, char** argv, const LaunchOptions& options) {
    shell::AppConfig config = shell::build_app_config_on_large_stack(options);

    // 1. Single instance: a second start hands over its arguments and leaves.
    const app_data::PlatformPathService paths;
    auto instance = shell::SingleInstance::acquire(paths, config.identifier);
    if (!instance->is_primary()) return instance->forward(options.arguments) ? 0 : 1;

    // WebKit's DMA-BUF renderer paints nothing into a window with an alpha channel on X servers
    // without a GPU device (virtual machines, Xvfb); the shared-memory path paints everywhere.
    // A value set by the user wins.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    if (gtk_init_check(&argc, &argv) == FALSE) {
        log_line("Could not start the event loop: no display is available");
        return 1;
    }
    auto backend =
        shell::start_embedded_backend_if_needed(config.backend_url, embedded_backend_dir(paths));
    auto app = std::make_shared<shell::Shell>(std::move(config), options);
    app->keep_embedded_backend(std::move(backend));
    instance->listen([weak = std::weak_ptr<shell::Shell>(app)](const auto& arguments) {
        if (auto alive = weak.lock()) alive->handle_second_instance(arguments);
    });
    // 2-6. Deep links, URL opener, dialogs, process control and self-update are served on demand
    // through the bridge; the deep links of this start are kept by the shell.
    app->create_main_window();
    app->setup();
    app->show_main_window();
    gtk_main();
    // Before the program's end, whoever else holds the shell: the port must be free once the
    // program has exited.
    app->stop_embedded_backend();
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const LaunchOptions options = parse_launch_options(arguments);
    if (options.version) {
        std::cout << build_config::kProductName << ' ' << program_version() << '\n';
        return 0;
    }
    if (options.invoke && !options.invoke_command) return print_invoke_usage(std::cerr);
    if (options.invoke_command) {
        return run_headless_invoke(*options.invoke_command, options.invoke_args, std::cout,
                                   std::cerr);
    }
    try {
        return run_desktop(argc, argv, options);
    } catch (const std::exception& error) {
        log_line(error.what());
        return 1;
    }
}

}  // namespace quillmoth::desktop
