#include "shell/shell_calls.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <string>
#include <utility>

#include "quillmoth/desktop/arguments.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "shell/facilities.hpp"
#include "shell/shell.hpp"

namespace quillmoth::shell {
namespace {

MainWindow& window_of(Shell& shell) {
    MainWindow* window = shell.find_main_window();
    if (window == nullptr) throw CommandError("main window not found");
    return *window;
}

Json size_json(std::pair<int, int> size) {
    return Json{{"width", size.first}, {"height", size.second}};
}

Json position_json(std::pair<int, int> position) {
    return Json{{"x", position.first}, {"y", position.second}};
}

std::string theme_name() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    const GCharPtr owned(theme);
    const bool dark = prefer_dark != FALSE ||
                      (theme != nullptr && std::string(theme).find("dark") != std::string::npos);
    return dark ? "dark" : "light";
}

GdkWindowEdge resize_edge(const std::string& direction) {
    static constexpr std::array<std::pair<std::string_view, GdkWindowEdge>, 8> kEdges{{
        {"North", GDK_WINDOW_EDGE_NORTH},
        {"South", GDK_WINDOW_EDGE_SOUTH},
        {"East", GDK_WINDOW_EDGE_EAST},
        {"West", GDK_WINDOW_EDGE_WEST},
        {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
        {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
        {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
        {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
    }};
    for (const auto& [name, edge] : kEdges) {
        if (name == direction) return edge;
    }
    throw CommandError("unknown resize direction " + direction);
}

std::string shell_version() {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

// Answers the calls that complete at once; nothing when `name` is not one of them.
std::optional<Json> run_app_or_event_call(Shell& shell, std::string_view name,
                                          const desktop::Arguments& args, const Json& raw) {
    const AppConfig& config = shell.config();
    if (name == "app.name") return config.product_name;
    if (name == "app.version") return config.version;
    if (name == "app.identifier") return config.identifier;
    if (name == "app.shell_version") return shell_version();
    if (name == "event.emit" || name == "event.emit_to") {
        const bool to_main =
            name == "event.emit" || args.text("target") == config.main_window.label;
        const auto event = args.text("event");
        if (to_main) shell.emit(event, raw.is_object() ? raw.value("payload", Json()) : Json());
        return Json(nullptr);
    }
    if (name == "deep_link.get_current") {
        const auto& links = shell.launch_deep_links();
        return links.empty() ? Json(nullptr) : Json(links);
    }
    if (name == "opener.open_url") {
        open_url(args.text("url"));
        return Json(nullptr);
    }
    if (name == "opener.reveal_item_in_dir") {
        reveal_item_in_dir(args.text("path"));
        return Json(nullptr);
    }
    if (name == "process.restart") {
        shell.stop_embedded_backend();
        restart_process(shell.launch_options().arguments);
    }
    return std::nullopt;
}

std::optional<Json> run_window_query(MainWindow& window, std::string_view name) {
    if (name == "window.inner_size" || name == "window.outer_size") return size_json(window.size());
    if (name == "window.inner_position" || name == "window.outer_position") {
        return position_json(window.position());
    }
    if (name == "window.scale_factor") return window.scale_factor();
    if (name == "window.title") return window.title();
    if (name == "window.theme") return theme_name();
    if (name == "window.is_fullscreen") return window.is_fullscreen();
    if (name == "window.is_maximized") return window.is_maximized();
    if (name == "window.is_minimized") return window.is_minimized();
    if (name == "window.is_focused") return window.is_focused();
    if (name == "window.is_visible") return window.is_visible();
    if (name == "window.is_decorated") return window.is_decorated();
    if (name == "window.is_resizable") return window.is_resizable();
    return std::nullopt;
}

bool run_window_request(MainWindow& window, std::string_view name, const desktop::Arguments& args) {
    if (name == "window.close") {
        window.close();
    } else if (name == "window.maximize") {
        window.maximize();
    } else if (name == "window.unmaximize") {
        window.unmaximize();
    } else if (name == "window.toggle_maximize") {
        if (window.is_maximized()) {
            window.unmaximize();
        } else {
            window.maximize();
        }
    } else if (name == "window.minimize") {
        window.minimize();
    } else if (name == "window.set_decorations") {
        window.set_decorations(args.boolean("decorations"));
    } else if (name == "window.start_dragging") {
        window.start_dragging();
    } else if (name == "window.start_resize_dragging") {
        window.start_resize_dragging(resize_edge(args.text("direction")));
    } else {
        return false;
    }
    return true;
}

}  // namespace

void run_shell_call(Shell& shell, std::string_view name, const Json& args, BridgeReply& reply) {
    const desktop::Arguments arguments(name, args);
    if (name == "dialog.save") return show_save_dialog(shell, args, reply);
    if (name == "dialog.open") return show_open_dialog(shell, args, reply);
    if (name == "dialog.message") return show_message_dialog(shell, args, reply);
    if (name.substr(0, 8) == "updater.") return run_updater_call(shell, name, reply);
    if (auto answer = run_app_or_event_call(shell, name, arguments, args)) {
        return reply.resolve(*answer);
    }
    if (name.substr(0, 7) == "window.") {
        MainWindow& window = window_of(shell);
        if (auto answer = run_window_query(window, name)) return reply.resolve(*answer);
        if (run_window_request(window, name, arguments)) return reply.resolve(nullptr);
    }
    throw CommandError("shell call " + std::string(name) + " is not available");
}

}  // namespace quillmoth::shell
