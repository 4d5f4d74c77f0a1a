/*
 * Decides which strings may name a sketch and turns an accepted id into the path of its JSON file;
 * the path builder runs the check itself, so a rejected id is never joined to the folder.
 */
#include "quillmoth/app_data/sketch_id.hpp"

#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::app_data {
namespace {

constexpr std::string_view kPrefix = "local-";
// One more than the prefix's six characters, so a bare "local-" is refused.
constexpr std::size_t kMinLength = 7;
constexpr std::size_t kMaxLength = 79;

bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool is_valid_sketch_id(std::string_view id) {
    if (id.size() < kMinLength || id.size() > kMaxLength) return false;
    if (id.substr(0, kPrefix.size()) != kPrefix) return false;
    if (id.find("..") != std::string_view::npos) return false;
    for (const char c : id) {
        if (!is_id_char(c)) return false;
    }
    return true;
}

std::filesystem::path sketch_path(const std::filesystem::path& dir, std::string_view id) {
    if (!is_valid_sketch_id(id)) throw CommandError("Invalid sketch id");
    return dir / (std::string(id) + ".json");
}

}  // namespace quillmoth::app_data
