/*
 * Maps the names of the page's shell calls to handlers through one constant table that also holds
 * the permission for each name. A call is looked up, checked against its permission and only then
 * run with its arguments, and the handler answers through the reply object. Handlers that need the
 * window fetch it afresh and throw CommandError when it is gone, before anything has been
 * answered. Dialog and updater calls pass the reply on to other functions, which answer it.
 */
#include "shell/shell_calls.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "quillmoth/desktop/arguments.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/permissions.hpp"
#include "shell/facilities.hpp"
#include "shell/shell.hpp"

namespace quillmoth::shell {
namespace {

// Turns a missing window into a CommandError, so handlers can use the reference without a null
// check. The reference is good only while the window lives and should not be stored.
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

// Answers "dark" when the application prefers dark or the theme's name contains lowercase "dark",
// and "light" otherwise. With the preference off, "Adwaita-dark" gives "dark" and "Adwaita" gives
// "light".
std::string theme_name() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    // g_object_get hands out a newly allocated string, so it must be freed here; theme stays
    // readable until this owner leaves scope.
    const GCharPtr owned(theme);
    const bool dark = prefer_dark != FALSE ||
                      (theme != nullptr && std::string(theme).find("dark") != std::string::npos);
    return dark ? "dark" : "light";
}

// Matches the whole name, case included: "NorthEast" gives the north-east edge, while "northeast"
// throws.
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
    // These functions report the library loaded at run time, which can differ from the headers the
    // program was built with.
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

// What a shell call's handler gets besides the shell: its arguments, read and as sent.
struct ShellCallInput {
    // The full table name, which lets one handler serve several calls and tell them apart.
    std::string_view name;
    // This and raw are references to objects owned by the caller of run_shell_call or by its stack
    // frame; a handler that answers later must copy what it needs.
    const desktop::Arguments& arguments;
    // The unread JSON, for handlers that pass on whole structures or accept values of any type,
    // such as an event's payload.
    const Json& raw;
};

using ShellCallHandler = void (*)(Shell&, const ShellCallInput&, BridgeReply&);

// One call the page may make to the shell: its name (after "shell:"), the permission the main
// window's scripts need for it, and what runs it. A name that is not here is not a shell call.
struct ShellCall {
    std::string_view name;
    std::string_view permission;
    // A plain function pointer keeps the table constexpr, so handlers can't capture state and get
    // everything through their parameters.
    ShellCallHandler run;
};

// The member function is a template argument, so each query becomes a function of its own that
// fits the handler pointer type. Its result must be convertible to Json; is_maximized, for
// example, is answered with its value as it stands.
template <auto Query>
void answer_window_query(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(Json((window_of(shell).*Query)()));
}

// The counterpart for window methods without arguments whose result is of no interest: the page
// gets null once the method has returned.
template <auto Request>
void run_window_request(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    (window_of(shell).*Request)();
    reply.resolve(nullptr);
}

// Serves both the inner and the outer size call, so the page receives the same numbers for either.
void answer_size(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(size_json(window_of(shell).size()));
}

void answer_position(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(position_json(window_of(shell).position()));
}

void answer_theme(Shell&, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(theme_name());
}

void toggle_maximize(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    // One reference serves both the test and the change, so both act on the same window.
    MainWindow& window = window_of(shell);
    if (window.is_maximized()) {
        window.unmaximize();
    } else {
        window.maximize();
    }
    reply.resolve(nullptr);
}

void set_decorations(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    window_of(shell).set_decorations(input.arguments.boolean("decorations"));
    reply.resolve(nullptr);
}

void start_resize_dragging(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    // The direction is translated before the drag begins, so an unknown one throws without
    // starting anything.
    window_of(shell).start_resize_dragging(resize_edge(input.arguments.text("direction")));
    reply.resolve(nullptr);
}

void answer_app_name(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(shell.config().product_name);
}

void answer_app_version(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(shell.config().version);
}

void answer_app_identifier(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(shell.config().identifier);
}

void answer_shell_version(Shell&, const ShellCallInput&, BridgeReply& reply) {
    reply.resolve(shell_version());
}

// Events go only to the main window, the one window there is.
void emit_event(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    // "event.emit" short-circuits the test, so its target is not read. For "event.emit_to" the
    // target must equal the main window's label.
    const bool to_main = input.name == "event.emit" ||
                         input.arguments.text("target") == shell.config().main_window.label;
    // Read whether or not the target matches, so both cases ask for the same argument.
    const auto event = input.arguments.text("event");
    if (to_main) {
        // The object test is needed because value() throws on other JSON types. Without an object,
        // or without a "payload" key, the event carries null.
        shell.emit(event, input.raw.is_object() ? input.raw.value("payload", Json()) : Json());
    }
    // An event for another target is dropped without an error; the page still gets null.
    reply.resolve(nullptr);
}

void answer_deep_links(Shell& shell, const ShellCallInput&, BridgeReply& reply) {
    const auto& links = shell.launch_deep_links();
    // No links is answered as null rather than as an empty array, so the page must handle both
    // null and a list of strings.
    reply.resolve(links.empty() ? Json(nullptr) : Json(links));
}

void open_url_call(Shell&, const ShellCallInput& input, BridgeReply& reply) {
    open_url(input.arguments.text("url"));
    reply.resolve(nullptr);
}

void reveal_item_call(Shell&, const ShellCallInput& input, BridgeReply& reply) {
    reveal_item_in_dir(input.arguments.text("path"));
    reply.resolve(nullptr);
}

// Sends no reply of its own. The backend is stopped first so that its port is free when the new
// start wants one, and the new start receives the same arguments as this one.
void restart_call(Shell& shell, const ShellCallInput&, BridgeReply&) {
    shell.stop_embedded_backend();
    restart_process(shell.launch_options().arguments);
}

void save_dialog_call(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    // Takes the raw JSON and the reply, so the answer is left to the dialog and may come after
    // this handler has returned.
    show_save_dialog(shell, input.raw, reply);
}

void open_dialog_call(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    show_open_dialog(shell, input.raw, reply);
}

void message_dialog_call(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    show_message_dialog(shell, input.raw, reply);
}

void updater_call(Shell& shell, const ShellCallInput& input, BridgeReply& reply) {
    // The name is passed on because four table entries share this handler and differ only in it.
    run_updater_call(shell, input.name, reply);
}

constexpr std::string_view kWindowDefault = "core:window:default";

// Names must be unique, because the search stops at the first match. Window queries share one
// permission, while each call that changes the window has its own, so granting the default does
// not by itself grant closing or moving it. A new call needs an entry here to be reachable.
constexpr std::array kShellCalls{
    ShellCall{"app.name", "core:app:default", &answer_app_name},
    ShellCall{"app.version", "core:app:default", &answer_app_version},
    ShellCall{"app.identifier", "core:app:default", &answer_app_identifier},
    ShellCall{"app.shell_version", "core:app:default", &answer_shell_version},
    ShellCall{"event.emit", "core:event:default", &emit_event},
    ShellCall{"event.emit_to", "core:event:default", &emit_event},
    ShellCall{"window.inner_size", kWindowDefault, &answer_size},
    ShellCall{"window.outer_size", kWindowDefault, &answer_size},
    ShellCall{"window.inner_position", kWindowDefault, &answer_position},
    ShellCall{"window.outer_position", kWindowDefault, &answer_position},
    ShellCall{"window.scale_factor", kWindowDefault,
              &answer_window_query<&MainWindow::scale_factor>},
    ShellCall{"window.title", kWindowDefault, &answer_window_query<&MainWindow::title>},
    ShellCall{"window.theme", kWindowDefault, &answer_theme},
    ShellCall{"window.is_fullscreen", kWindowDefault,
              &answer_window_query<&MainWindow::is_fullscreen>},
    ShellCall{"window.is_maximized", kWindowDefault,
              &answer_window_query<&MainWindow::is_maximized>},
    ShellCall{"window.is_minimized", kWindowDefault,
              &answer_window_query<&MainWindow::is_minimized>},
    ShellCall{"window.is_focused", kWindowDefault, &answer_window_query<&MainWindow::is_focused>},
    ShellCall{"window.is_visible", kWindowDefault, &answer_window_query<&MainWindow::is_visible>},
    ShellCall{"window.is_decorated", kWindowDefault,
              &answer_window_query<&MainWindow::is_decorated>},
    ShellCall{"window.is_resizable", kWindowDefault,
              &answer_window_query<&MainWindow::is_resizable>},
    ShellCall{"window.close", "core:window:allow-close", &run_window_request<&MainWindow::close>},
    ShellCall{"window.maximize", "core:window:allow-maximize",
              &run_window_request<&MainWindow::maximize>},
    ShellCall{"window.unmaximize", "core:window:allow-unmaximize",
              &run_window_request<&MainWindow::unmaximize>},
    ShellCall{"window.toggle_maximize", "core:window:allow-toggle-maximize", &toggle_maximize},
    ShellCall{"window.minimize", "core:window:allow-minimize",
              &run_window_request<&MainWindow::minimize>},
    ShellCall{"window.set_decorations", "core:window:allow-set-decorations", &set_decorations},
    ShellCall{"window.start_dragging", "core:window:allow-start-dragging",
              &run_window_request<&MainWindow::start_dragging>},
    ShellCall{"window.start_resize_dragging", "core:window:allow-start-resize-dragging",
              &start_resize_dragging},
    ShellCall{"dialog.message", "dialog:default", &message_dialog_call},
    ShellCall{"dialog.open", "dialog:default", &open_dialog_call},
    ShellCall{"dialog.save", "dialog:default", &save_dialog_call},
    ShellCall{"opener.open_url", "opener:default", &open_url_call},
    ShellCall{"opener.reveal_item_in_dir", "opener:default", &reveal_item_call},
    ShellCall{"deep_link.get_current", "deep-link:default", &answer_deep_links},
    ShellCall{"process.restart", "process:allow-restart", &restart_call},
    ShellCall{"updater.check", "updater:default", &updater_call},
    ShellCall{"updater.download", "updater:default", &updater_call},
    ShellCall{"updater.install", "updater:default", &updater_call},
    ShellCall{"updater.download_and_install", "updater:default", &updater_call},
};

// Gives separate errors for an unknown name and for a known one without permission. "window.close"
// without its grant produces a message naming "core:window:allow-close"; "window.foo" is reported
// as not found. The returned reference points into the constant table and stays valid for the
// whole program.
const ShellCall& permitted_shell_call(std::string_view name) {
    const auto found = std::find_if(kShellCalls.begin(), kShellCalls.end(),
                                    [name](const ShellCall& call) { return call.name == name; });
    if (found == kShellCalls.end()) {
        throw CommandError("shell call " + std::string(name) + " not found");
    }
    if (!desktop::is_permission_granted(found->permission)) {
        throw CommandError("shell call " + std::string(name) +
                           " is not allowed for the window main (it needs the permission " +
                           std::string(found->permission) + ")");
    }
    return *found;
}

}  // namespace

// Runs the same lookup for its exceptions alone and drops the entry, so a call can be refused
// early with the same message.
void check_shell_call_permitted(std::string_view name) {
    permitted_shell_call(name);
}

void run_shell_call(Shell& shell, std::string_view name, const Json& args, BridgeReply& reply) {
    // Checked here again, so this function does not depend on the caller having checked first.
    // Nothing is read from the arguments until it passes.
    const ShellCall& call = permitted_shell_call(name);
    const desktop::Arguments arguments(name, args);
    // The input and the parsed arguments are temporaries of this call and end when the handler
    // returns.
    call.run(shell, ShellCallInput{name, arguments, args}, reply);
}

}  // namespace quillmoth::shell
