/*
 * Registers the linked resource bundle with GLib and reads user interface files and host texts
 * from it by path. Registration must come before the lookups, which search GLib's global registry.
 */
#include "shell/resources.hpp"

#include <gio/gio.h>

#include <stdexcept>

#include "shell/resource_bundle.hpp"

namespace quillmoth::shell {
namespace {

constexpr std::string_view kUiPrefix = "/com/quillmoth/desktop/ui/";
constexpr std::string_view kHostPrefix = "/com/quillmoth/desktop/host/";

// The prefix and name are simply joined, so "assets/app.js" becomes
// "/com/quillmoth/desktop/ui/assets/app.js" and a name must not start with a slash. The lookup
// returns a new reference, which the pointer takes over.
std::optional<GBytesPtr> lookup(std::string_view prefix, std::string_view name) {
    const std::string path = std::string(prefix) + std::string(name);
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) return std::nullopt;
    return GBytesPtr(bytes);
}

}  // namespace

void register_embedded_resources() {
    const auto bundle = resource_bundle();
    // The bundle is static data, so GLib may use it in place.
    GBytesPtr data(g_bytes_new_static(bundle.data(), bundle.size()));
    ErrorSlot error;
    GResource* resource = g_resource_new_from_data(data.get(), error.out());
    if (resource == nullptr) {
        throw std::runtime_error("the embedded resources cannot be read: " + error.message());
    }
    g_resources_register(resource);
    g_resource_unref(resource);  // the registry keeps its own reference
}

std::optional<GBytesPtr> find_ui_asset(std::string_view path) {
    return lookup(kUiPrefix, path);
}

std::string host_resource_text(std::string_view name) {
    auto bytes = lookup(kHostPrefix, name);
    if (!bytes) throw std::runtime_error("missing embedded resource " + std::string(name));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes->get(), &size));
    // The text is copied with its explicit size, so it outlives the bytes and needs no closing
    // zero.
    return std::string(data, size);
}

}  // namespace quillmoth::shell
