#include "shell/deep_link.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <system_error>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/app_data/paths.hpp"
#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {
namespace {

// The desktop entry that the package and the per-user install put in the applications folder.
constexpr const char* kInstalledDesktopEntry = "quillmoth.desktop";

// Quotes one argument of a desktop entry's Exec line.
std::string quote_exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        if (c == '%') quoted.push_back('%');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string desktop_entry(const AppConfig& config, const std::string& executable) {
    std::string mime_types;
    for (const auto& scheme : config.deep_link_schemes) {
        mime_types += "x-scheme-handler/" + scheme + ";";
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           config.product_name +
           "\n"
           "Exec=" +
           quote_exec_argument(executable) +
           " %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=" +
           mime_types + "\n";
}

}  // namespace

void register_url_schemes(const AppConfig& config) {
    // An installed program declares its schemes in its own desktop entry, and the installation
    // registered that entry; a second, hidden entry would take the links over from it.
    if (GObjectPtr<GDesktopAppInfo> installed(g_desktop_app_info_new(kInstalledDesktopEntry));
        installed) {
        return;
    }
    try {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return;
        const auto folder = app_data::user_data_home() / "applications";
        app_data::create_dir_all(folder);
        const auto entry_path = folder / (config.identifier + ".desktop");
        const std::string entry = desktop_entry(config, executable.string());
        std::string current;
        try {
            current = app_data::read_whole_file(entry_path);
        } catch (const std::exception&) {
        }
        if (current != entry) app_data::write_file_atomically(entry_path, entry);
        GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry_path.c_str()));
        if (!info) return;
        for (const auto& scheme : config.deep_link_schemes) {
            const std::string type = "x-scheme-handler/" + scheme;
            (void)g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), nullptr);
        }
    } catch (const std::exception&) {
        // Registration is a convenience; the program works without it.
    }
}

}  // namespace quillmoth::shell
