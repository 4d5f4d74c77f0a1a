/*
 * Builds the main window with its web view and carries traffic between the page and native code.
 * Page calls enter through the bridge into a queue that routes them on the main thread, while
 * events go back as scripts evaluated in the page. The window pointer is the shared state: once
 * the window is destroyed it is empty, and the methods that use it turn into no-ops. The window
 * has to be created before setup, which otherwise skips the styling and the resize events.
 */
#include "shell/shell.hpp"

#include <gtk/gtk.h>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/app_identity.hpp"
#include "quillmoth/oauth/callback_http.hpp"
#include "quillmoth/oauth/oauth.hpp"
#include "shell/bridge.hpp"
#include "shell/deep_link.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/web_view.hpp"
#include "shell/window_look.hpp"

namespace quillmoth::shell {
namespace {

// The listener thread reaches the application only through this: every request is handed to the
// main thread, and is dropped once the application is gone.
class MainThreadCallbackSink final : public oauth::CallbackSink {
  public:
    explicit MainThreadCallbackSink(std::weak_ptr<Shell> shell) : shell_(std::move(shell)) {}

    void raise_main_window() override {
        run_on_main_thread([shell = shell_] {
            if (auto alive = shell.lock()) alive->raise_main_window();
        });
    }

    void emit_callback(const std::string& url) override {
        run_on_main_thread([shell = shell_, url] {
            if (auto alive = shell.lock()) alive->emit(oauth::kCallbackEvent, url);
        });
    }

  private:
    // Weak, so the sign-in listener that holds this sink does not keep the shell alive; the lock
    // is tried on the main thread, at the moment of use.
    std::weak_ptr<Shell> shell_;
};

}  // namespace

Shell::Shell(AppConfig config, desktop::LaunchOptions options)
    : config_(std::move(config)), options_(std::move(options)) {}

Shell::~Shell() = default;

void Shell::create_main_window() {
    // The queue must exist before the bridge is attached, because calls() dereferences the pointer
    // without a check.
    calls_ = std::make_unique<CommandQueue>([this](BridgeCall call, BridgeReply& reply) {
        route_on_main_thread(*this, std::move(call), reply);
    });
    WebKitWebView* web_view = create_web_view(config_, paths_);
    window_ = std::make_unique<MainWindow>(config_.main_window, web_view);
    // weak_from_this gives a usable pointer only when a shared_ptr already owns the shell, so this
    // can't be called from the constructor or on a stack object.
    attach_bridge(web_view, weak_from_this());
    window_->on_destroyed([this] {
        window_.reset();
        // Closing the last window ends the event loop and with it the program.
        gtk_main_quit();
    });
    // Loaded last, so that the page's first scripts already find the bridge in place.
    webkit_web_view_load_uri(web_view, config_.start_url.c_str());
}

void Shell::setup() {
    app_data::ensure_dirs(paths_);
    oauth::start(std::make_shared<MainThreadCallbackSink>(weak_from_this()));
    if (window_) {
        restyle_main_window();
        window_->on_geometry_changed([this] {
            restyle_main_window();
            // The window is tested again after restyling, since size() below needs one.
            if (!window_) return;
            const auto [width, height] = window_->size();
            emit(desktop::kWindowResizedEvent, Json{{"width", width}, {"height", height}});
        });
    }
    register_url_schemes(config_);
}

void Shell::show_main_window() {
    if (window_ && config_.main_window.visible) window_->show();
}

void Shell::restyle_main_window() {
    if (!window_) return;
    apply_macos_rounded_corners(*window_, corner_radius_for(*window_));
}

desktop::WindowControl* Shell::main_window() {
    return window_.get();
}

Json Shell::run_command(std::string_view name, Json args, desktop::BinaryArguments binary) {
    desktop::CommandContext context{paths_, *this};
    return desktop::dispatch_command(name, std::move(args), context, std::move(binary));
}

// Splices the event name and payload into a script as JSON, which also serves as JavaScript
// source: event "a" with payload {"width":800} ends in dispatch("a",{"width":800}). The && guard
// makes the script do nothing in a page that has not set up the internals object. Invalid UTF-8 in
// the payload is replaced rather than thrown on; the name gets no such leniency. No callback is
// passed, so a failing script goes unnoticed here.
void Shell::emit(std::string_view event, const Json& payload) {
    if (!window_) return;
    const std::string script =
        "window.__QUILLMOTH_INTERNALS__&&window.__QUILLMOTH_INTERNALS__.dispatch(" +
        Json(event).dump() + "," + payload.dump(-1, ' ', false, Json::error_handler_t::replace) +
        ");";
    webkit_web_view_evaluate_javascript(window_->web_view(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void Shell::raise_main_window() {
    if (window_) window_->raise();
}

void Shell::handle_second_instance(const std::vector<std::string>& arguments) {
    // The running copy only comes to the front; the second copy's own wishes are not followed,
    // except for deep links, which are delivered to the page.
    raise_main_window();
    const desktop::LaunchOptions second = desktop::parse_launch_options(arguments);
    if (!second.deep_links.empty()) emit(desktop::kDeepLinkEvent, Json(second.deep_links));
}

}  // namespace quillmoth::shell
