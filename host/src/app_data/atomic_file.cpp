#include "quillmoth/app_data/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::app_data {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";

std::string random_hex(std::size_t digits) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, kHex.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) out.push_back(kHex[pick(device)]);
    return out;
}

// Closes the descriptor on every path out of a scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now so that a failing close is reported.
    void close_checked() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw_errno();
    }

  private:
    int fd_;
};

void sync_folder(const std::filesystem::path& dir) {
    // Makes the rename itself durable; a failure here does not undo a completed replacement.
    const FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) (void)::fsync(folder.get());
}

}  // namespace

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    const auto dir = path.parent_path();
    std::string temp_name(".");
    temp_name.append(path.filename().string()).append(".").append(random_hex(12));
    temp_name.append(kTempSuffix);
    const auto temp = dir / temp_name;
    // 0666 before the umask, like a plainly created file.
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) throw_errno();
    try {
        write_all(file.get(), bytes);
        if (::fsync(file.get()) != 0) throw_errno();
        file.close_checked();
        if (::rename(temp.c_str(), path.c_str()) != 0) throw_errno();
    } catch (...) {
        (void)::unlink(temp.c_str());
        throw;
    }
    sync_folder(dir);
}

std::string read_whole_file(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw_errno();
    std::string content;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_errno();
        }
        if (got == 0) break;
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace quillmoth::app_data
