/*
 * Hands URLs and folders to the desktop's default application through GIO, turning GLib errors
 * into CommandError.
 */
#include <gio/gio.h>

#include <filesystem>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/permissions.hpp"
#include "shell/facilities.hpp"
#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {
namespace {

void launch_default_for_uri(const std::string& uri) {
    ErrorSlot error;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out()) == FALSE) {
        throw CommandError(error.message());
    }
}

}  // namespace

void open_url(const std::string& url) {
    // The check must come before the launch, since launch_default_for_uri itself accepts any
    // scheme.
    desktop::check_opener_url(url);
    launch_default_for_uri(url);
}

void reveal_item_in_dir(const std::string& path) {
    // For "/home/a/b.txt" this opens "/home/a". GLib refuses a relative folder.
    const auto folder = std::filesystem::path(path).parent_path();
    ErrorSlot error;
    const GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, error.out()));
    if (!uri) throw CommandError(error.message());
    launch_default_for_uri(uri.get());
}

}  // namespace quillmoth::shell
