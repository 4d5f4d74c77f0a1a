/*
 * Builds the main window's WebKitGTK view from the application config. The storage folders feed a
 * data manager, the data manager feeds the web context that serves the asset scheme, and the
 * context, the script manager and the settings go to the view as construction properties. Asset
 * requests from the page come back later through a callback that reads the embedded files. With
 * automation on, a started session is handed this same view.
 */
#include "shell/web_view.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quillmoth/desktop/app_identity.hpp"
#include "quillmoth/desktop/asset_paths.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/resources.hpp"

namespace quillmoth::shell {
namespace {

// Follows the XDG rule that a relative path counts as unset, so XDG_CACHE_HOME=cache falls through
// to .cache under HOME. An empty result means that neither variable held an absolute path, and the
// caller has to choose a folder itself.
std::filesystem::path user_cache_home() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".cache";
    }
    return {};
}

GObjectPtr<WebKitWebsiteDataManager> create_data_manager(const AppConfig& config,
                                                         const app_data::PathService& paths) {
    std::string data_dir;
    try {
        data_dir = (paths.app_data_dir() / "webview").string();
    } catch (const CommandError&) {
        // Without a data folder the page still runs, with storage that lasts for this run only.
        return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
    }
    const auto cache_home = user_cache_home();
    // Without a cache home the cache goes inside the data folder. Otherwise the identifier keeps
    // it apart from other programs that share the cache home.
    const std::string cache_dir = cache_home.empty()
                                      ? data_dir + "/cache"
                                      : (cache_home / config.identifier / "webview").string();
    // The base folders can be set only at construction, which is why both paths are worked out
    // first. The closing nullptr ends the property list.
    return GObjectPtr<WebKitWebsiteDataManager>(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
}

// Answers one request for the asset scheme. The resolver tests candidate paths through the
// predicate, and its choice is looked up again here because it may still name no asset. Each path
// through the function finishes the request once; an unfinished one would leave the page waiting.
void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* request_path = webkit_uri_scheme_request_get_path(request);
    const std::string path = desktop::resolve_asset_path(
        request_path != nullptr ? request_path : "/",
        [](std::string_view candidate) { return find_ui_asset(candidate).has_value(); });
    auto bytes = find_ui_asset(path);
    if (!bytes) {
        ErrorSlot error;
        g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
        webkit_uri_scheme_request_finish_error(request, *error.out());
        return;
    }
    // The stream takes its own reference to the bytes and the response one to the stream, so
    // WebKit can go on reading after the locals here are gone.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes->get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes->get()))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    const std::string content_type(desktop::content_type_for(path));
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebView* handle_create_web_view(WebKitAutomationSession*, gpointer web_view) {
    // The automation session drives the one existing view instead of opening new ones.
    return WEBKIT_WEB_VIEW(web_view);
}

void handle_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                               gpointer web_view) {
    // The session takes its own reference to the info, so the one made here is dropped after the
    // call.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "quillmoth");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The signal stores the view as a plain pointer without a reference, so the view must still
    // exist when a session asks for it.
    g_signal_connect(session, "create-web-view", G_CALLBACK(handle_create_web_view), web_view);
}

GObjectPtr<WebKitWebContext> create_context(const AppConfig& config,
                                            const app_data::PathService& paths) {
    auto data_manager = create_data_manager(config, paths);
    // The context holds its own reference to the data manager, which therefore outlives the local
    // pointer.
    GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    const std::string scheme(desktop::kAssetScheme);
    // The scheme has to be registered before the first page load, or WebKit could not resolve the
    // page's address.
    webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), serve_asset, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // A secure origin gives the page Web Crypto; CORS lets its modules and wasm load like http.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // WebKit accepts automation in one context at a time.
    webkit_web_context_set_automation_allowed(context.get(), config.automation ? TRUE : FALSE);
    return context;
}

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source) {
    // The script goes into the top frame only, so embedded frames do not get it. The two null
    // lists mean that no address is filtered in or out. The manager keeps its own reference, hence
    // the unref below.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

GObjectPtr<WebKitUserContentManager> create_content_manager(const AppConfig& config) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    // Scripts run in the order they were added, all before the page's own.
    add_top_frame_script(manager.get(), config.runtime_settings_script);
    add_top_frame_script(manager.get(), config.bridge_script);
    return manager;
}

GObjectPtr<WebKitSettings> create_settings(const AppConfig& config) {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    webkit_settings_set_enable_webgl(settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(settings.get(),
                                                config.developer_tools ? TRUE : FALSE);
    // Keeps a touchpad swipe from moving the page through its history.
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    return settings;
}

}  // namespace

WebKitWebView* create_web_view(const AppConfig& config, const app_data::PathService& paths) {
    auto context = create_context(config, paths);
    auto content = create_content_manager(config);
    auto settings = create_settings(config);
    // The context and the automation flag can be set only during construction, so they are passed
    // here and not through setters. The view takes its own references, and the three local
    // pointers can let go on return.
    auto* web_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                     content.get(), "settings", settings.get(), "is-controlled-by-automation",
                     config.automation ? TRUE : FALSE, nullptr));
    // Connected after the view is built because the handler needs the view as its data.
    if (config.automation) {
        g_signal_connect(context.get(), "automation-started", G_CALLBACK(handle_automation_started),
                         web_view);
    }
    if (config.main_window.transparent) {
        const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
        webkit_web_view_set_background_color(web_view, &clear);
    }
    return web_view;
}

}  // namespace quillmoth::shell
