/*
 * Converts local sketches between their structs and JSON. Reading goes from text through the
 * request parser to read_record, which checks each field and throws CommandError naming the one at
 * fault. Writing has two routes: to_json builds a Json object, and write_local_sketch_json emits
 * text in pieces so that a large canvas is not copied as a whole. The field names are spelled out
 * separately in the reader and in both routes, so a change to one must be made in the others.
 */
#include "quillmoth/app_data/local_sketch.hpp"

#include <array>
#include <limits>
#include <type_traits>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/request_json.hpp"

namespace quillmoth::app_data {
namespace {

// Marked noreturn so that unsigned_field can end with this call and needs no value to return.
[[noreturn]] void invalid_type(std::string_view key, std::string_view expected) {
    throw CommandError("invalid type for field `" + std::string(key) + "`: expected " +
                       std::string(expected));
}

// `Object` is `Json` (texts are moved out) or `const Json` (texts are copied).
template <typename Object>
Object& required(Object& object, std::string_view key) {
    // A null value counts as present here; the caller's type check then refuses it, so the error
    // speaks of the type and not of a missing field.
    const auto found = object.find(key);
    if (found == object.end()) throw CommandError("missing field `" + std::string(key) + "`");
    return *found;
}

// The caller must have checked that the value is a string: get_ref would otherwise throw the
// library's own exception and not a CommandError. The moving branch leaves the object's text in a
// moved-from state.
template <typename Object>
std::string take_text(Object& value) {
    if constexpr (std::is_const_v<Object>) {
        return value.template get_ref<const std::string&>();
    } else {
        return std::move(value.template get_ref<std::string&>());
    }
}

template <typename Object>
std::string text_field(Object& object, std::string_view key) {
    Object& value = required(object, key);
    if (!value.is_string()) invalid_type(key, "a string");
    return take_text(value);
}

// A non-negative integer may be stored as signed or unsigned, depending on how the Json was made,
// so both forms are handled. For a 32-bit field 4294967295 is accepted, while 4294967296 falls
// through to the error at the end, as do -1, 800.0 and "800".
template <typename Unsigned>
Unsigned unsigned_field(const Json& object, std::string_view key, std::string_view expected) {
    const Json& value = required(object, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<Unsigned>::max()) return static_cast<Unsigned>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // The sign is tested before the cast: -1 would become 18446744073709551615 and pass the
        // limit of a 64-bit field.
        if (number >= 0 &&
            static_cast<std::uint64_t>(number) <= std::numeric_limits<Unsigned>::max()) {
            return static_cast<Unsigned>(number);
        }
    }
    invalid_type(key, expected);
}

// A missing key and a null both give no value, while an empty string stays a present, empty text.
template <typename Object>
std::optional<std::string> optional_text_field(Object& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) invalid_type(key, "a string or null");
    return take_text(*found);
}

// Fields are checked in this order, so the first bad one is the one reported. Keys not asked for
// here are ignored, and dropped when the sketch is written again.
template <typename Object>
LocalSketchFile read_record(Object& value) {
    if (!value.is_object()) throw CommandError("invalid type: expected a local sketch object");
    LocalSketchFile sketch;
    sketch.id = text_field(value, "id");
    sketch.title = text_field(value, "title");
    sketch.width = unsigned_field<std::uint32_t>(value, "width", "an unsigned 32-bit integer");
    sketch.height = unsigned_field<std::uint32_t>(value, "height", "an unsigned 32-bit integer");
    sketch.updated_at = text_field(value, "updated_at");
    // Taken as stated in the record; it is not compared with the length of the canvas data.
    sketch.size_bytes =
        unsigned_field<std::uint64_t>(value, "size_bytes", "an unsigned 64-bit integer");
    sketch.thumbnail = optional_text_field(value, "thumbnail");
    sketch.canvas_data = optional_text_field(value, "canvas_data");
    return sketch;
}

using Emit = std::function<void(std::string_view)>;

// Emits unescaped stretches in one piece; `run` is the start of the text not yet emitted. For a"b
// the quote at index 1 emits a, sets `run` to 2 and emits the escaped quote, and the last stretch
// emits b. Bytes of 0x80 and above pass unchanged, so UTF-8 text stays as it is and is not
// validated.
void write_json_string(std::string_view text, const Emit& emit) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    emit("\"");
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes of 0x80 and above would be negative and be mistaken for
        // control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        emit(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"':
                emit("\\\"");
                break;
            case '\\':
                emit("\\\\");
                break;
            case '\b':
                emit("\\b");
                break;
            case '\f':
                emit("\\f");
                break;
            case '\n':
                emit("\\n");
                break;
            case '\r':
                emit("\\r");
                break;
            case '\t':
                emit("\\t");
                break;
            default: {
                const std::array<char, 6> escape{'\\', 'u',           '0',
                                                 '0',  kHex[c >> 4U], kHex[c & 0xFU]};
                emit(std::string_view(escape.data(), escape.size()));
            }
        }
    }
    emit(text.substr(run));
    emit("\"");
}

void write_optional_string(const std::optional<std::string>& text, const Emit& emit) {
    if (text) {
        write_json_string(*text, emit);
    } else {
        emit("null");
    }
}

Json optional_to_json(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Chosen for std::move arguments, so a large text changes owner instead of being copied.
Json optional_to_json(std::optional<std::string>&& value) {
    return value ? Json(std::move(*value)) : Json(nullptr);
}

}  // namespace

LocalSketchFile local_sketch_from_json(const Json& value) {
    return read_record(value);
}

// The named parameter is an lvalue of type Json, so read_record works on a non-const object and
// moves the texts out. The caller's value is not to be used for them afterwards.
LocalSketchFile local_sketch_from_json(Json&& value) {
    return read_record(value);
}

LocalSketchFile parse_local_sketch(std::string_view text) {
    // Texts are moved out of the reader, so a large content is held once; the library's plain
    // reader would keep the last of two equal keys silently.
    desktop::ParsedJson parsed = desktop::parse_request_json(text);
    // Only a repeated key with an empty path, that is one of the sketch object itself, is refused.
    if (parsed.duplicate && parsed.duplicate->path.empty()) {
        throw CommandError("duplicate field `" + parsed.duplicate->key + "`");
    }
    return local_sketch_from_json(std::move(parsed.value));
}

// Empties the sketch's texts into the object; use the const overload when the sketch is still
// needed.
Json to_json(LocalSketchFile&& sketch) {
    Json object = Json::object();
    object["id"] = std::move(sketch.id);
    object["title"] = std::move(sketch.title);
    object["width"] = sketch.width;
    object["height"] = sketch.height;
    object["updated_at"] = std::move(sketch.updated_at);
    object["size_bytes"] = sketch.size_bytes;
    object["thumbnail"] = optional_to_json(std::move(sketch.thumbnail));
    object["canvas_data"] = optional_to_json(std::move(sketch.canvas_data));
    return object;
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

// Has no canvas_data key, because the meta record does not hold the content.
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

// A piece is valid only during its emit call, since the numbers come from temporary strings; a
// receiver that keeps pieces must copy them.
void write_local_sketch_json(const LocalSketchFile& sketch, const Emit& emit) {
    emit("{\"id\":");
    write_json_string(sketch.id, emit);
    emit(",\"title\":");
    write_json_string(sketch.title, emit);
    emit(",\"width\":");
    emit(std::to_string(sketch.width));
    emit(",\"height\":");
    emit(std::to_string(sketch.height));
    emit(",\"updated_at\":");
    write_json_string(sketch.updated_at, emit);
    emit(",\"size_bytes\":");
    emit(std::to_string(sketch.size_bytes));
    emit(",\"thumbnail\":");
    write_optional_string(sketch.thumbnail, emit);
    emit(",\"canvas_data\":");
    write_optional_string(sketch.canvas_data, emit);
    emit("}");
}

std::string serialize_local_sketch(const LocalSketchFile& sketch) {
    std::string text;
    write_local_sketch_json(sketch, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

// Values are matched to members by position: swapping width and height, or two texts, would still
// compile.
LocalSketchMeta meta_of(const LocalSketchFile& sketch) {
    return LocalSketchMeta{sketch.id,         sketch.title,      sketch.width,    sketch.height,
                           sketch.updated_at, sketch.size_bytes, sketch.thumbnail};
}

}  // namespace quillmoth::app_data
