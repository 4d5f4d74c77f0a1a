#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace quillmoth::app_data {

// Owns an open descriptor and closes it on every path out of a scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now so that a failing close is reported; throws CommandError.
    void close_checked();

  private:
    int fd_;
};

// An open regular file and its size when it was opened.
struct RegularFile {
    FileDescriptor fd;
    std::uint64_t size;
};

// Opens `path` for reading only when it is a regular file of at most `max_bytes`. The open does
// not block (a FIFO or a device named like a sketch cannot stall the caller) and the kind is
// checked on the opened file, so it cannot change between check and use. Throws CommandError.
[[nodiscard]] RegularFile open_regular_file(const std::filesystem::path& path,
                                            std::uint64_t max_bytes);

}  // namespace quillmoth::app_data
