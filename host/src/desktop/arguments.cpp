/*
 * Gives command handlers typed access to their arguments, which arrive either as JSON values or as
 * raw bytes kept apart by key. The read-only readers go through one lookup that reports a missing
 * key, then check the type before converting, so a bad argument becomes an error naming the
 * command and the key. Raw bytes win when a key is present in both places.
 */
#include "quillmoth/desktop/arguments.hpp"

#include <limits>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {
namespace {

// Integers only: a fraction or a negative number is refused.
bool is_whole_number_in(const Json& value, std::uint64_t max) {
    // Checked first because a value above the signed 64-bit maximum would turn negative if read
    // through the signed branch.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= max;
    if (!value.is_number_integer()) return false;
    const auto number = value.get<std::int64_t>();
    return number >= 0 && static_cast<std::uint64_t>(number) <= max;
}

}  // namespace

// Arguments that are not an object become an empty one, so lookups need no type check and report
// keys as missing.
Arguments::Arguments(std::string_view command, Json args, BinaryArguments binary)
    : command_(command),
      args_(args.is_object() ? std::move(args) : Json::object()),
      binary_(std::move(binary)) {}

void Arguments::fail(std::string_view key, std::string_view reason) const {
    throw CommandError("invalid argument `" + std::string(key) + "` of command `" + command_ +
                       "`: " + std::string(reason));
}

const Json& Arguments::required(std::string_view key) const {
    // A byte list that came as raw bytes answers the other readers as a list of numbers does,
    // so a mistyped argument gets the same error however it travelled.
    static const Json kByteList = Json::array({0});
    if (binary_.find(key) != binary_.end()) return kByteList;
    const auto found = args_.find(key);
    if (found == args_.end()) fail(key, "missing required key");
    return *found;
}

// Turns raw bytes into a JSON list, stores it among the ordinary arguments and drops the raw copy,
// so later readers find the list. The result is a reference into args_, which the caller may
// change.
Json& Arguments::take(std::string_view key) {
    if (const auto raw = binary_.find(key); raw != binary_.end()) {
        Json list = Json::array();
        // Through unsigned char, byte 0xFF becomes 255 and not -1, which the byte range check
        // would refuse.
        for (const char byte : raw->second) list.push_back(static_cast<unsigned char>(byte));
        args_[std::string(key)] = std::move(list);
        binary_.erase(raw);
    }
    const auto found = args_.find(key);
    if (found == args_.end()) fail(key, "missing required key");
    return *found;
}

std::string Arguments::text(std::string_view key) const {
    const Json& value = required(key);
    if (!value.is_string()) fail(key, "expected a string");
    return value.get_ref<const std::string&>();
}

std::uint32_t Arguments::u32(std::string_view key) const {
    const Json& value = required(key);
    if (!is_whole_number_in(value, std::numeric_limits<std::uint32_t>::max())) {
        fail(key, "expected an integer from 0 to 4294967295");
    }
    return value.get<std::uint32_t>();
}

bool Arguments::boolean(std::string_view key) const {
    const Json& value = required(key);
    if (!value.is_boolean()) fail(key, "expected a boolean");
    return value.get<bool>();
}

std::string Arguments::bytes(std::string_view key) {
    // Moves the content out while the key stays in place, so raw bytes can be read only once.
    if (const auto raw = binary_.find(key); raw != binary_.end()) return std::move(raw->second);
    const Json& value = required(key);
    if (!value.is_array()) fail(key, "expected a list of bytes");
    std::string out;
    out.reserve(value.size());
    for (const Json& item : value) {
        if (!is_whole_number_in(item, std::numeric_limits<unsigned char>::max())) {
            fail(key, "expected a list of bytes (integers from 0 to 255)");
        }
        out.push_back(static_cast<char>(item.get<unsigned>()));
    }
    return out;
}

std::vector<std::string> Arguments::text_list(std::string_view key) const {
    const Json& value = required(key);
    if (!value.is_array()) fail(key, "expected a list of strings");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_string()) fail(key, "expected a list of strings");
        out.push_back(item.get_ref<const std::string&>());
    }
    return out;
}

}  // namespace quillmoth::desktop
