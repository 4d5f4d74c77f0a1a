/*
 * Connects command names to the functions that carry them out. One constant table holds name,
 * handler and thread choice, and both running a command and asking about it by name use the same
 * lookup, so a new command needs a handler and a table row. Dispatch wraps the incoming values in
 * Arguments; the handler reads them by key, calls the storage, sharing or window code and returns
 * JSON, with null where there is nothing to report. Errors travel to the caller as exceptions.
 */
#include "quillmoth/desktop/commands.hpp"

#include <array>
#include <string>

#include "quillmoth/app_data/local_sketch_store.hpp"
#include "quillmoth/desktop/arguments.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/save_file.hpp"
#include "quillmoth/oauth/pkce_store.hpp"
#include "quillmoth/share_still/share_still.hpp"

namespace quillmoth::desktop {
namespace {

using Handler = Json (*)(Arguments& args, CommandContext& context);

struct Command {
    std::string_view name;
    Handler run;
    // Commands that only touch files or the network may run away from the window's thread.
    CommandThread thread = CommandThread::main;
};

// Looks the window up on each call and throws if there is none, so the window handlers can use the
// reference unchecked.
WindowControl& main_window(CommandContext& context) {
    WindowControl* window = context.windows.main_window();
    if (window == nullptr) throw CommandError("main window not found");
    return *window;
}

Json list_local_sketches(Arguments&, CommandContext& context) {
    // Starts as an array so that having no sketches gives [] and not null.
    Json listing = Json::array();
    for (const auto& meta : app_data::list_local_sketches(context.paths)) {
        listing.push_back(app_data::to_json(meta));
    }
    return listing;
}

Json read_local_sketch(Arguments& args, CommandContext& context) {
    const auto id = args.text("id");
    return app_data::to_json(app_data::read_local_sketch(context.paths, id));
}

Json write_local_sketch(Arguments& args, CommandContext& context) {
    const auto sketch = args.record(
        "sketch", [](Json&& value) { return app_data::local_sketch_from_json(std::move(value)); });
    return app_data::write_local_sketch(context.paths, sketch);
}

// All three arguments are read before the rename call, so a missing title or updatedAt changes
// nothing.
Json rename_local_sketch(Arguments& args, CommandContext& context) {
    const auto id = args.text("id");
    const auto title = args.text("title");
    const auto updated_at = args.text("updatedAt");
    app_data::rename_local_sketch(context.paths, id, title, updated_at);
    return nullptr;
}

Json delete_local_sketches(Arguments& args, CommandContext& context) {
    const auto ids = args.text_list("ids");
    return app_data::delete_local_sketches(context.paths, ids);
}

Json save_file_command(Arguments& args, CommandContext&) {
    const auto path = args.text("path");
    const auto data = args.bytes("data");
    save_file(path, data);
    return nullptr;
}

Json load_oauth_pkce(Arguments&, CommandContext& context) {
    const auto verifier = oauth::load_oauth_pkce(context.paths);
    // Having no stored verifier is a normal answer, given as null, not an error.
    return verifier ? Json(*verifier) : Json(nullptr);
}

Json save_oauth_pkce(Arguments& args, CommandContext& context) {
    const auto verifier = args.text("verifier");
    oauth::save_oauth_pkce(context.paths, verifier);
    return nullptr;
}

Json clear_oauth_pkce(Arguments&, CommandContext& context) {
    oauth::clear_oauth_pkce(context.paths);
    return nullptr;
}

// Every argument is required and read before publishing starts, so one that is missing or of the
// wrong type stops the command with nothing sent.
Json publish_local_share_still(Arguments& args, CommandContext&) {
    share_still::PublishLocalStill request;
    request.local_key = args.text("localKey");
    request.title = args.text("title");
    request.width = args.u32("width");
    request.height = args.u32("height");
    request.snapshot = args.text("snapshot");
    request.thumbnail = args.text("thumbnail");
    request.rotate_token = args.boolean("rotateToken");
    request.user_id = args.text("userId");
    request.updated_at = args.text("updatedAt");
    return share_still::publish_local_share_still(request);
}

Json window_close(Arguments&, CommandContext& context) {
    main_window(context).close();
    return nullptr;
}

Json window_minimize(Arguments&, CommandContext& context) {
    main_window(context).minimize();
    return nullptr;
}

Json window_toggle_maximize(Arguments&, CommandContext& context) {
    WindowControl& window = main_window(context);
    // Asks the window for its present state instead of remembering the last toggle, so it stays
    // right when the window was maximized by other means.
    if (window.is_maximized()) {
        window.unmaximize();
    } else {
        window.maximize();
    }
    return nullptr;
}

Json window_toggle_fullscreen(Arguments&, CommandContext& context) {
    WindowControl& window = main_window(context);
    window.set_fullscreen(!window.is_fullscreen());
    return nullptr;
}

// The names are what callers pass to dispatch_command, so renaming one breaks them. The four
// window commands leave out the thread and get the default, main; a handler marked any must not
// touch the window.
constexpr std::array kCommands{
    Command{"list_local_sketches", list_local_sketches, CommandThread::any},
    Command{"read_local_sketch", read_local_sketch, CommandThread::any},
    Command{"write_local_sketch", write_local_sketch, CommandThread::any},
    Command{"rename_local_sketch", rename_local_sketch, CommandThread::any},
    Command{"delete_local_sketches", delete_local_sketches, CommandThread::any},
    Command{"save_file", save_file_command, CommandThread::any},
    Command{"load_oauth_pkce", load_oauth_pkce, CommandThread::any},
    Command{"save_oauth_pkce", save_oauth_pkce, CommandThread::any},
    Command{"clear_oauth_pkce", clear_oauth_pkce, CommandThread::any},
    Command{"publish_local_share_still", publish_local_share_still, CommandThread::any},
    Command{"desktop_window_close", window_close},
    Command{"desktop_window_minimize", window_minimize},
    Command{"desktop_window_toggle_maximize", window_toggle_maximize},
    Command{"desktop_window_toggle_fullscreen", window_toggle_fullscreen},
};

// The pointer refers to the constant table and stays valid for the whole run; null means no such
// name. Names are compared exactly, case included.
const Command* find_command(std::string_view name) {
    for (const auto& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

Json dispatch_command(std::string_view name, Json args, CommandContext& context,
                      BinaryArguments binary) {
    const Command* command = find_command(name);
    // Checked before Arguments is built, so an unknown name is reported whatever its arguments
    // hold.
    if (command == nullptr) throw CommandError("command " + std::string(name) + " not found");
    Arguments arguments(name, std::move(args), std::move(binary));
    return command->run(arguments, context);
}

// An unknown name gets main and no error; the failure comes from dispatch_command when the command
// is run.
CommandThread command_thread(std::string_view name) {
    const Command* command = find_command(name);
    return command == nullptr ? CommandThread::main : command->thread;
}

bool is_command(std::string_view name) {
    return find_command(name) != nullptr;
}

// Names come in table order, as views of string literals that outlive the returned vector.
std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& command : kCommands) names.push_back(command.name);
    return names;
}

}  // namespace quillmoth::desktop
