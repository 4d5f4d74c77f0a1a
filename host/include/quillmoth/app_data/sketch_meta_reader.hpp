#pragma once

#include <cstdint>
#include <filesystem>

#include "quillmoth/app_data/local_sketch.hpp"

namespace quillmoth::app_data {

// How much of a file a metadata read looked at.
struct MetaReadStats {
    std::uint64_t bytes_read = 0;
};

// Reads the listing entry of a sketch file without its content: a streaming parse of the top-level
// object that checks the metadata members as strictly as a full read (types, duplicates, missing
// fields) and steps over the content text. When every metadata member came before the content
// (as this program writes files), the content's bytes are not read at all: the file's end is
// checked to close the string and the object, so listing costs in proportion to the metadata.
// Damage inside the skipped content is found when the sketch is opened. Only a regular file of at
// most `max_bytes` is read. Throws CommandError with the reason.
[[nodiscard]] LocalSketchMeta read_local_sketch_meta(const std::filesystem::path& path,
                                                     std::uint64_t max_bytes,
                                                     MetaReadStats* stats = nullptr);

}  // namespace quillmoth::app_data
