/*
 * Replaces a program file by writing the new contents to a temporary file beside it and renaming
 * that over the target, so the target's name refers to either the whole old file or the whole new
 * one. One object owns the descriptor and the temporary name, and its destructor cleans up when a
 * step throws.
 */
#include "quillmoth/update/installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "quillmoth/update/minisign.hpp"

namespace quillmoth::update {
namespace {

// Reads errno, so call it directly after the failed system call.
[[noreturn]] void fail(const std::string& what) {
    throw UpdateError(what + ": " + std::strerror(errno));
}

// Closes the descriptor and, unless released, removes the half-written file.
class TempFile {
  public:
    explicit TempFile(std::string path_template) : path_(std::move(path_template)) {
        // mkstemp writes the chosen name over the X characters and needs a writable,
        // null-terminated buffer. If it fails, the constructor throws and the destructor does not
        // run.
        std::vector<char> name(path_.begin(), path_.end());
        name.push_back('\0');
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) fail("Could not write the update");
        path_ = name.data();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    void close() {
        if (::close(fd_) != 0) {
            // Linux releases the descriptor even when close reports an error, so the destructor
            // must not close it again.
            fd_ = -1;
            fail("Could not write the update");
        }
        fd_ = -1;
    }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// A write may accept fewer bytes than offered, so the span shrinks by the accepted count: 10 bytes
// with 4 written leaves 6.
void write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Could not write the update");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::filesystem::path running_executable() {
    std::error_code error;
    // Once the file has been replaced, the kernel adds a deleted marker to this link, so read the
    // path before installing.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw UpdateError("Could not find the running program: " + error.message());
    return path;
}

void replace_executable(const std::filesystem::path& target,
                        std::span<const std::uint8_t> contents) {
    const auto folder = target.parent_path();
    // The same folder keeps the rename within one file system. A target named app gets
    // .app.update- and six generated characters.
    std::string name(".");
    name.append(target.filename().string()).append(".update-XXXXXX");
    TempFile temp((folder / name).string());
    write_all(temp.fd(), contents);
    // mkstemp creates the file readable and writable by its owner only, and a program needs
    // execute permission.
    if (::fchmod(temp.fd(), 0755) != 0) fail("Could not write the update");
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (::fsync(temp.fd()) != 0) fail("Could not write the update");
    temp.close();
    if (::rename(temp.path().c_str(), target.c_str()) != 0) fail("Could not install the update");
    // The temporary name no longer exists after the rename, so the destructor must not unlink it.
    temp.keep();
    // The rename itself must reach the disk before the restart relies on it.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace quillmoth::update
