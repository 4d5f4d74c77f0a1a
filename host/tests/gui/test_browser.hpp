#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.hpp"

namespace quillmoth::gui_testing {

// Makes a stand-in the user's default browser: it notes the address it was asked to open.
inline void install_test_browser(const std::filesystem::path& home,
                                 const std::filesystem::path& noted) {
    using quillmoth::testing::write_text;
    const auto script = home / "browser.sh";
    // Written aside and moved into place, so the test never reads a half-written address.
    write_text(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + noted.string() + ".part' && mv '" +
                           noted.string() + ".part' '" + noted.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    write_text(home / "data" / "applications" / "qm-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    write_text(home / "config" / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=qm-test-browser.desktop\n"
               "x-scheme-handler/https=qm-test-browser.desktop\n");
}

// The value of one header of an HTTP answer's header block ("" when absent).
inline std::string header_value(const std::string& headers, const std::string& name) {
    const auto at = headers.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 4;
    return headers.substr(start, headers.find("\r\n", start) - start);
}

}  // namespace quillmoth::gui_testing
