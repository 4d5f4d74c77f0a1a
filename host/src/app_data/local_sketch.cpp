#include "quillmoth/app_data/local_sketch.hpp"

#include <limits>
#include <set>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::app_data {
namespace {

[[noreturn]] void invalid_type(std::string_view key, std::string_view expected) {
    throw CommandError("invalid type for field `" + std::string(key) + "`: expected " +
                       std::string(expected));
}

const Json& required(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) throw CommandError("missing field `" + std::string(key) + "`");
    return *found;
}

std::string text_field(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_string()) invalid_type(key, "a string");
    return value.get<std::string>();
}

template <typename Unsigned>
Unsigned unsigned_field(const Json& object, std::string_view key, std::string_view expected) {
    const Json& value = required(object, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<Unsigned>::max()) return static_cast<Unsigned>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 &&
            static_cast<std::uint64_t>(number) <= std::numeric_limits<Unsigned>::max()) {
            return static_cast<Unsigned>(number);
        }
    }
    invalid_type(key, expected);
}

std::optional<std::string> optional_text_field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) invalid_type(key, "a string or null");
    return found->get<std::string>();
}

Json optional_to_json(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

LocalSketchFile local_sketch_from_json(const Json& value) {
    if (!value.is_object()) throw CommandError("invalid type: expected a local sketch object");
    LocalSketchFile sketch;
    sketch.id = text_field(value, "id");
    sketch.title = text_field(value, "title");
    sketch.width = unsigned_field<std::uint32_t>(value, "width", "an unsigned 32-bit integer");
    sketch.height = unsigned_field<std::uint32_t>(value, "height", "an unsigned 32-bit integer");
    sketch.updated_at = text_field(value, "updated_at");
    sketch.size_bytes =
        unsigned_field<std::uint64_t>(value, "size_bytes", "an unsigned 64-bit integer");
    sketch.thumbnail = optional_text_field(value, "thumbnail");
    sketch.canvas_data = optional_text_field(value, "canvas_data");
    return sketch;
}

LocalSketchFile parse_local_sketch(std::string_view text) {
    // The reader keeps the last of two equal keys silently, so duplicates are caught while parsing.
    std::set<std::string> top_level_keys;
    const auto reject_duplicates = [&top_level_keys](int depth, Json::parse_event_t event,
                                                     Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1) {
            auto key = parsed.get<std::string>();
            if (!top_level_keys.insert(key).second) {
                throw CommandError("duplicate field `" + key + "`");
            }
        }
        return true;
    };
    Json value;
    try {
        value = Json::parse(text.begin(), text.end(), reject_duplicates);
    } catch (const Json::exception& error) {
        throw CommandError(error.what());
    }
    return local_sketch_from_json(value);
}

Json to_json(const LocalSketchFile& sketch) {
    Json object = Json::object();
    object["id"] = sketch.id;
    object["title"] = sketch.title;
    object["width"] = sketch.width;
    object["height"] = sketch.height;
    object["updated_at"] = sketch.updated_at;
    object["size_bytes"] = sketch.size_bytes;
    object["thumbnail"] = optional_to_json(sketch.thumbnail);
    object["canvas_data"] = optional_to_json(sketch.canvas_data);
    return object;
}

Json to_json(const LocalSketchMeta& meta) {
    Json object = Json::object();
    object["id"] = meta.id;
    object["title"] = meta.title;
    object["width"] = meta.width;
    object["height"] = meta.height;
    object["updated_at"] = meta.updated_at;
    object["size_bytes"] = meta.size_bytes;
    object["thumbnail"] = optional_to_json(meta.thumbnail);
    return object;
}

std::string serialize_local_sketch(const LocalSketchFile& sketch) {
    return to_json(sketch).dump();
}

LocalSketchMeta meta_of(const LocalSketchFile& sketch) {
    return LocalSketchMeta{sketch.id,         sketch.title,      sketch.width,    sketch.height,
                           sketch.updated_at, sketch.size_bytes, sketch.thumbnail};
}

}  // namespace quillmoth::app_data
