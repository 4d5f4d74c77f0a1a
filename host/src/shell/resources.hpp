#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {

// Makes the resource bundle linked into the program available; throws std::runtime_error.
void register_embedded_resources();

// The bytes of a user interface asset ("index.html", "assets/app.js"), if it exists.
[[nodiscard]] std::optional<GBytesPtr> find_ui_asset(std::string_view path);

// A text resource of the host itself ("bridge.js"); throws std::runtime_error when missing.
[[nodiscard]] std::string host_resource_text(std::string_view name);

}  // namespace quillmoth::shell
