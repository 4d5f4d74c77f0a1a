#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillmoth::app_data {

// Collects small writes into one buffer and hands it to the descriptor in large pieces, so that
// a file can be produced piece by piece without ever holding its whole text.
class FileWriter {
  public:
    explicit FileWriter(int fd) : fd_(fd) {}
    void write(std::string_view bytes);
    void put(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void flush();

  private:
    int fd_;
    std::size_t used_ = 0;
    std::array<char, 1U << 16U> buffer_{};
};

// Writes the new content of a file through the writer; throws CommandError on failure.
using ContentProducer = std::function<void(FileWriter&)>;

// Replaces `path` so that a crash or power loss at any moment leaves either the old file or the
// new one, never a mix: the bytes go to a hidden temporary file in the same folder (named
// ".NAME.HEX.tmp"), are flushed to disk, and the temporary file is renamed over `path`. A new file
// gets `mode` (before the umask). Throws CommandError with the operating system's text.
void write_file_atomically(const std::filesystem::path& path, const ContentProducer& produce,
                           mode_t mode = 0666);
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                           mode_t mode = 0666);

// Whether `name` is a temporary file left by write_file_atomically.
[[nodiscard]] bool is_temporary_file_name(std::string_view name);

// Removes the temporary files that interrupted writes left in `dir`. Only call this when no write
// can be running (at start, by the one running copy). Failures are ignored.
void remove_stale_temporary_files(const std::filesystem::path& dir);

// Writes all of `bytes` to an open descriptor; throws CommandError.
void write_all(int fd, std::string_view bytes);

// Reads a whole regular file of at most `max_bytes`; throws CommandError with the operating
// system's text, "not a regular file" or "file too large ...".
[[nodiscard]] std::string read_whole_file(const std::filesystem::path& path,
                                          std::uint64_t max_bytes = std::uint64_t{1} << 30U);

}  // namespace quillmoth::app_data
