#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::app_data {

// One local sketch file, and the record of the read and write commands.
struct LocalSketchFile {
    std::string id;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string updated_at;
    std::uint64_t size_bytes = 0;
    std::optional<std::string> thumbnail;
    std::optional<std::string> canvas_data;

    bool operator==(const LocalSketchFile&) const = default;
};

// One listing entry: the file without its content.
struct LocalSketchMeta {
    std::string id;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string updated_at;
    std::uint64_t size_bytes = 0;
    std::optional<std::string> thumbnail;

    bool operator==(const LocalSketchMeta&) const = default;
};

// Reads a record from a JSON value; unknown keys are ignored, absent optional fields are null.
// Throws CommandError with "missing field `key`" or an invalid-type text. The rvalue form moves
// the texts out of `value` instead of copying them (the content can be hundreds of megabytes).
[[nodiscard]] LocalSketchFile local_sketch_from_json(const Json& value);
[[nodiscard]] LocalSketchFile local_sketch_from_json(Json&& value);

// Parses file text; additionally rejects a top-level key given twice ("duplicate field `key`").
[[nodiscard]] LocalSketchFile parse_local_sketch(std::string_view text);

// The file format: compact JSON, keys in record order, null for a missing thumbnail or content.
// `emit` receives the text in pieces; long runs of a string that need no escaping are passed on
// without being copied.
void write_local_sketch_json(const LocalSketchFile& sketch,
                             const std::function<void(std::string_view)>& emit);
[[nodiscard]] std::string serialize_local_sketch(const LocalSketchFile& sketch);

[[nodiscard]] LocalSketchMeta meta_of(const LocalSketchFile& sketch);
[[nodiscard]] Json to_json(const LocalSketchFile& sketch);
// Moves the texts into the value.
[[nodiscard]] Json to_json(LocalSketchFile&& sketch);
[[nodiscard]] Json to_json(const LocalSketchMeta& meta);

}  // namespace quillmoth::app_data
