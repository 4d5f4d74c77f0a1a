#include <glib.h>

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "quillmoth/desktop/install_layout.hpp"
#include "quillmoth/update/updater.hpp"
#include "shell/facilities.hpp"
#include "shell/shell.hpp"

namespace quillmoth::shell {
namespace {

// One update call: the network and disk work runs on a thread of its own, the answer goes back
// to the page on the main thread.
struct UpdateJob {
    BridgeReply reply;
    std::function<Json()> work;
    Json result;
    std::string error;
    bool succeeded = false;
};

gboolean answer_on_main_thread(gpointer data) {
    const std::unique_ptr<UpdateJob> job(static_cast<UpdateJob*>(data));
    if (job->succeeded) {
        job->reply.resolve(job->result);
    } else {
        job->reply.reject(job->error);
    }
    return G_SOURCE_REMOVE;
}

void run_in_background(BridgeReply& reply, std::function<Json()> work) {
    auto job =
        std::make_unique<UpdateJob>(UpdateJob{std::move(reply), std::move(work), {}, {}, false});
    std::thread([owned = std::move(job)]() mutable {
        try {
            owned->result = owned->work();
            owned->succeeded = true;
        } catch (const std::exception& failure) {
            owned->error = failure.what();
        }
        g_main_context_invoke(nullptr, answer_on_main_thread, owned.release());
    }).detach();
}

}  // namespace

void run_updater_call(Shell& shell, std::string_view name, BridgeReply& reply) {
    const AppConfig& config = shell.config();
    auto source =
        update::update_source(config.update_endpoint, config.update_public_key, config.version);
    source.package_managed = desktop::is_package_managed(desktop::running_program_directory());
    if (name == "updater.check") {
        return run_in_background(reply, [source] { return update::check_update(source); });
    }
    // Download and install are one step: a release is never kept on disk unchecked.
    run_in_background(reply, [source] {
        update::download_and_install_update(source);
        return Json(nullptr);
    });
}

}  // namespace quillmoth::shell
