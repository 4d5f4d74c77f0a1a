/*
 * Shows GTK file and message dialogs for the page without blocking the main loop. Each show
 * function reads its options leniently, builds a modal dialog and passes it with the reply to
 * run_dialog, which returns while the dialog is still open. The answer follows from the response
 * signal: a path, a list of paths or null for file dialogs, and null for messages. The reply lives
 * with the signal connection, so a dialog destroyed without a response still rejects the call.
 */
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include "quillmoth/desktop/command_error.hpp"
#include "shell/facilities.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace quillmoth::shell {
namespace {

// A missing key, a value of another type and options that are not an object all give an empty
// text, which callers treat as not given.
std::string text_option(const Json& options, const char* key) {
    if (!options.is_object()) return {};
    const auto found = options.find(key);
    return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a JSON true counts; 1 or "true" reads as false.
bool flag_option(const Json& options, const char* key) {
    if (!options.is_object()) return false;
    const auto found = options.find(key);
    return found != options.end() && found->is_boolean() && found->get<bool>();
}

GtkWindow* parent_window(Shell& shell) {
    MainWindow* window = shell.find_main_window();
    // GTK accepts a null parent, so a dialog can still open without a main window.
    return window != nullptr ? window->gtk_window() : nullptr;
}

// filters: [{ name, extensions: ["png"] }]
void add_filters(GtkFileChooser* chooser, const Json& options) {
    if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array()) {
        return;
    }
    for (const Json& filter : options["filters"]) {
        // Entries of the wrong type are skipped, not reported, so one bad filter does not stop the
        // dialog.
        if (!filter.is_object()) continue;
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, text_option(filter, "name").c_str());
        if (filter.contains("extensions") && filter["extensions"].is_array()) {
            for (const Json& extension : filter["extensions"]) {
                if (!extension.is_string()) continue;
                // An extension comes without its dot: "png" becomes the pattern "*.png".
                gtk_file_filter_add_pattern(file_filter,
                                            ("*." + extension.get<std::string>()).c_str());
            }
        }
        // The chooser takes over the new filter's floating reference, so nothing is released here.
        gtk_file_chooser_add_filter(chooser, file_filter);
    }
}

void place_default_path(GtkFileChooser* chooser, const std::string& default_path, bool saving) {
    if (default_path.empty()) return;
    const std::filesystem::path path(default_path);
    // "/data/a.txt" opens the folder /data and, when saving, suggests a.txt. A bare "a.txt" has no
    // parent, so the chooser keeps its own starting folder and only the name is suggested.
    if (path.has_parent_path()) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    }
    if (saving) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

Json chosen_files(GtkFileChooser* chooser, bool multiple) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    Json chosen = Json::array();
    for (GSList* item = files; item != nullptr; item = item->next) {
        // Json copies each name, which is why the list and its strings can be freed after the
        // loop.
        chosen.push_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(files, g_free);
    // With multiple the answer is an array even for a single file; otherwise it is the first path,
    // or null when there is none.
    if (multiple) return chosen;
    return chosen.empty() ? Json(nullptr) : chosen.front();
}

// Keeps the pending answer with the dialog and answers it from the response handler.
template <typename OnResponse>
void run_dialog(GtkDialog* dialog, BridgeReply& reply, OnResponse on_response) {
    struct Pending {
        BridgeReply reply;
        OnResponse on_response;
    };
    // Moved to the heap because this function returns before the user responds. The caller's reply
    // is left empty, so its destructor sends nothing.
    auto pending = std::make_unique<Pending>(Pending{std::move(reply), std::move(on_response)});
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* source, gint response, gpointer data) {
            auto& state = *static_cast<Pending*>(data);
            // The answer is read before the dialog is destroyed, since on_response may ask the
            // chooser for its files. Destroying the dialog drops the connection that owns state,
            // so state must not be used after that.
            state.reply.resolve(state.on_response(source, response));
            gtk_widget_destroy(GTK_WIDGET(source));
        }),
        pending.release(),
        [](gpointer data, GClosure*) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); },
        static_cast<GConnectFlags>(0));
    gtk_widget_show(GTK_WIDGET(dialog));
}

GtkWidget* file_chooser(Shell& shell, const Json& options, GtkFileChooserAction action,
                        const char* default_title, const char* accept) {
    const std::string title = text_option(options, "title");
    // The trailing null ends GTK's list of button labels and responses.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.empty() ? default_title : title.c_str(), parent_window(shell), action, "_Cancel",
        GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    add_filters(GTK_FILE_CHOOSER(dialog), options);
    return dialog;
}

}  // namespace

void show_save_dialog(Shell& shell, const Json& options, BridgeReply& reply) {
    GtkWidget* dialog =
        file_chooser(shell, options, GTK_FILE_CHOOSER_ACTION_SAVE, "Save File", "_Save");
    // GTK itself asks before an existing file is chosen, so the accept response comes after that
    // question.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    place_default_path(GTK_FILE_CHOOSER(dialog), text_option(options, "defaultPath"), true);
    run_dialog(GTK_DIALOG(dialog), reply, [](GtkDialog* source, gint response) {
        // Cancel and closing the window both arrive as other responses and give null, not an
        // error.
        if (response != GTK_RESPONSE_ACCEPT) return Json(nullptr);
        return chosen_files(GTK_FILE_CHOOSER(source), false);
    });
}

void show_open_dialog(Shell& shell, const Json& options, BridgeReply& reply) {
    const bool directory = flag_option(options, "directory");
    const bool multiple = flag_option(options, "multiple");
    GtkWidget* dialog = file_chooser(
        shell, options,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        directory ? "Open Folder" : "Open File", "_Open");
    // Applies to folders as well as files.
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple ? TRUE : FALSE);
    place_default_path(GTK_FILE_CHOOSER(dialog), text_option(options, "defaultPath"), false);
    // multiple is captured by value because the handler runs after this function has returned.
    run_dialog(GTK_DIALOG(dialog), reply, [multiple](GtkDialog* source, gint response) {
        if (response != GTK_RESPONSE_ACCEPT) return Json(nullptr);
        return chosen_files(GTK_FILE_CHOOSER(source), multiple);
    });
}

void show_message_dialog(Shell& shell, const Json& options, BridgeReply& reply) {
    const std::string kind = text_option(options, "kind");
    // A missing or unknown kind shows an information dialog.
    const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                : kind == "warning" ? GTK_MESSAGE_WARNING
                                                    : GTK_MESSAGE_INFO;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_window(shell), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                               text_option(options, "message").c_str());
    const std::string title = text_option(options, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // Each response resolves with null: the page learns that the dialog was closed, not how.
    run_dialog(GTK_DIALOG(dialog), reply, [](GtkDialog*, gint) { return Json(nullptr); });
}

}  // namespace quillmoth::shell
