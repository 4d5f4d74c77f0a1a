/*
 * Gathers the shell's settings into one AppConfig from build constants, launch options, embedded
 * resources and the environment. The large-stack variant runs the same build_app_config on a
 * thread of its own and gets the result back through a ConfigJob on the caller's stack. The caller
 * joins that thread before reading the job, so the job needs no lock. If the thread cannot be
 * created, or the build throws a std::exception, the process ends and the caller gets no error to
 * handle.
 */
#include "shell/app_config.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/app_identity.hpp"
#include "quillmoth/desktop/log.hpp"
#include "quillmoth/desktop/runtime_settings.hpp"
#include "shell/resources.hpp"

namespace quillmoth::shell {
namespace {

constexpr std::size_t kConfigStackBytes = 8U * 1024U * 1024U;
constexpr int kConfigFailureStatus = 101;

std::string start_url() {
#ifdef QM_HOST_DEV_SERVER
    return "http://127.0.0.1:" + std::to_string(build_config::kDevServerPort) + "/";
#else
    return std::string(desktop::kAssetOrigin) + "/";
#endif
}

// Borrows the options, which outlive the thread because the caller waits for it. An empty config
// is what marks failure, not error, since an exception may carry an empty text.
struct ConfigJob {
    const desktop::LaunchOptions* options;
    std::optional<AppConfig> config;
    std::string error;
};

// The built addresses, or those the environment gives instead; a refused value is reported and
// the program goes on with the built one, which is what a user who never set it expects.
desktop::RuntimeSettings chosen_settings() {
    const desktop::RuntimeSettings built{std::string(build_config::kBackendUrl),
                                         std::string(build_config::kWebBaseUrl)};
    const auto choice =
        desktop::runtime_settings_from(built, [](const char* name) { return std::getenv(name); });
    for (const auto& refusal : choice.refusals) log_line(refusal);
    return choice.settings;
}

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // _Exit runs no exit handlers or static destructors and need not flush stdio, hence the
    // explicit flush before it.
    std::_Exit(kConfigFailureStatus);
}

}  // namespace

AppConfig build_app_config(const desktop::LaunchOptions& options) {
    AppConfig config;
    config.product_name = build_config::kProductName;
    config.version = desktop::program_version();
    config.identifier = build_config::kIdentifier;
    config.main_window.title = build_config::kProductName;
    config.deep_link_schemes.assign(desktop::kDeepLinkSchemes.begin(),
                                    desktop::kDeepLinkSchemes.end());
    config.update_endpoint = build_config::kUpdateEndpoint;
    config.update_public_key = build_config::kUpdatePublicKey;
    config.start_url = start_url();
#ifdef QM_HOST_DEV_SERVER
    config.developer_tools = true;
#endif
    config.automation = options.automation;
    register_embedded_resources();
    config.bridge_script = host_resource_text("bridge.js");
    // One settings value feeds both the page's script and backend_url, so the page and the shell
    // agree on the backend address.
    const desktop::RuntimeSettings settings = chosen_settings();
    config.runtime_settings_script = desktop::runtime_settings_script(settings);
    config.backend_url = settings.backend_url;
    return config;
}

AppConfig build_app_config_on_large_stack(const desktop::LaunchOptions& options) {
    ConfigJob job{&options, std::nullopt, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kConfigStackBytes);
    pthread_t thread{};
    const int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto& work = *static_cast<ConfigJob*>(data);
            // An exception leaving a thread's start function would terminate the program without
            // this message, so its text travels back in the job.
            try {
                work.config = build_app_config(*work.options);
            } catch (const std::exception& error) {
                work.error = error.what();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    // Without a created thread there is nothing to join; stop does not return, so the join below
    // is reached only with a valid thread.
    if (created != 0) stop("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (!job.config)
        stop("[quillmoth] Could not build the application configuration: " + job.error);
    return std::move(*job.config);
}

}  // namespace quillmoth::shell
