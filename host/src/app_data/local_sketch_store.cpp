/*
 * Keeps each local sketch as one JSON file in the sketches folder. Ids become paths through
 * sketch_path, reads are capped at kMaxLocalSketchBytes, and writes replace the file atomically.
 * Nothing is cached or locked here, so callers must keep changes to the same sketch from
 * overlapping.
 */
#include "quillmoth/app_data/local_sketch_store.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/app_data/directory_entries.hpp"
#include "quillmoth/app_data/sketch_id.hpp"
#include "quillmoth/app_data/sketch_meta_reader.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/log.hpp"

namespace quillmoth::app_data {
namespace {

void write_sketch(const std::filesystem::path& path, const LocalSketchFile& sketch) {
    // Streamed to the file: the content is never held twice.
    write_file_atomically(path, [&sketch](FileWriter& writer) {
        write_local_sketch_json(sketch, [&writer](std::string_view piece) { writer.write(piece); });
    });
}

bool has_json_extension(const std::filesystem::path& name) {
    // path::extension() treats a bare ".json" as a hidden name without extension.
    return name.extension() == ".json";
}

}  // namespace

LocalSketchFile read_file(const std::filesystem::path& path) {
    return parse_local_sketch(read_whole_file(path, kMaxLocalSketchBytes));
}

// Takes its entries from a function, so the listing does not depend on a real folder. A file that
// fails with CommandError is logged and left out, so one damaged sketch does not hide the rest.
std::vector<LocalSketchMeta> list_sketch_entries(const NextDirectoryStep& next_step) {
    std::vector<LocalSketchMeta> listing;
    for (DirectoryStep step = next_step(); step.kind != DirectoryStep::Kind::end;
         step = next_step()) {
        // An entry the system could not read names no file to read or to report.
        if (step.kind == DirectoryStep::Kind::unreadable) continue;
        const auto& path = step.path;
        // Also passes over the atomic writer's leftovers, whose extension is ".tmp".
        if (!has_json_extension(path.filename())) continue;
        try {
            listing.push_back(read_local_sketch_meta(path, kMaxLocalSketchBytes));
        } catch (const CommandError& failure) {
            log_line("Skipping unreadable local sketch " + path.string() + ": " + failure.what());
        }
    }
    // Newest first by the byte order of the texts; equal times keep the folder's order.
    std::stable_sort(listing.begin(), listing.end(),
                     [](const LocalSketchMeta& a, const LocalSketchMeta& b) {
                         return a.updated_at > b.updated_at;
                     });
    return listing;
}

std::vector<LocalSketchMeta> list_local_sketches(const PathService& paths) {
    auto entries = DirectoryEntries::open(sketches_dir(paths));
    // No folder yet means no sketches, not an error.
    if (!entries) return {};
    return list_sketch_entries([&entries] { return entries->next(); });
}

LocalSketchFile read_local_sketch(const PathService& paths, std::string_view id) {
    return read_file(sketch_path(sketches_dir(paths), id));
}

// An existing file with the same id is replaced without a warning.
std::string write_local_sketch(const PathService& paths, const LocalSketchFile& sketch) {
    write_sketch(sketch_path(sketches_dir(paths), sketch.id), sketch);
    return sketch.id;
}

// Changes the title inside the file; the id and the file name stay. The whole sketch is read and
// written back, so a change saved between the two steps would be lost.
void rename_local_sketch(const PathService& paths, std::string_view id, const std::string& title,
                         const std::string& updated_at) {
    const auto path = sketch_path(sketches_dir(paths), id);
    LocalSketchFile sketch = read_file(path);
    sketch.title = title;
    sketch.updated_at = updated_at;
    write_sketch(path, sketch);
}

// Counts files really removed: for the same id given twice the second unlink finds nothing, and
// the answer is 1.
std::uint32_t delete_local_sketches(const PathService& paths, const std::vector<std::string>& ids) {
    const auto dir = sketches_dir(paths);
    std::uint32_t removed = 0;
    for (const auto& id : ids) {
        const auto path = sketch_path(dir, id);
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            // Stops at the first other failure; sketches deleted before it stay deleted.
            throw_errno();
        }
    }
    return removed;
}

}  // namespace quillmoth::app_data
