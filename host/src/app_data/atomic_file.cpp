/*
 * Reads and writes whole files through POSIX descriptors. A write fills a hidden temporary file
 * beside the target, syncs it and renames it over the target, so a reader sees the old content or
 * the new one, not a mixture. The content comes from a producer that streams pieces through
 * FileWriter's buffer, so it need not exist in memory as one text. A process killed midway leaves
 * its temporary file behind; the sweep at the end recognises such files by their name alone.
 */
#include "quillmoth/app_data/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "app_data/file_descriptor.hpp"
#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::app_data {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempHexDigits = 12;

// Lower case only, matching the digits random_hex draws from, so a name with "AB" in that place is
// not taken for a temporary file.
bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string random_hex(std::size_t digits) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, kHex.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) out.push_back(kHex[pick(device)]);
    return out;
}

void sync_folder(const std::filesystem::path& dir) {
    // Makes the rename itself durable; a failure here does not undo a completed replacement.
    const FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) (void)::fsync(folder.get());
}

}  // namespace

// The descriptor is given up before the close is tried: if this throws, the destructor must not
// close the same number again, which may by then belong to another open file.
void FileDescriptor::close_checked() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw_errno();
}

RegularFile open_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) throw_errno();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw_errno();
    if (!S_ISREG(info.st_mode)) throw CommandError("not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file of exactly max_bytes is still accepted.
    if (size > max_bytes) {
        throw CommandError("file too large (" + std::to_string(size) + " bytes; the limit is " +
                           std::to_string(max_bytes) + ")");
    }
    return RegularFile{std::move(file), size};
}

// Small pieces gather in the buffer. If it had 100 bytes with 90 used, a piece of 10 would just
// fit, while one of 20 would first flush the 90 and then start at offset 0.
void FileWriter::write(std::string_view bytes) {
    if (bytes.size() >= buffer_.size()) {
        // Pending bytes go out before the large piece, or the file's order would be wrong.
        flush();
        write_all(fd_, bytes);
        return;
    }
    if (bytes.size() > buffer_.size() - used_) flush();
    bytes.copy(buffer_.data() + used_, bytes.size());
    used_ += bytes.size();
}

void FileWriter::flush() {
    write_all(fd_, std::string_view(buffer_.data(), used_));
    used_ = 0;
}

// The system may accept only part of the bytes: of 10 with 4 written, the loop goes on with the
// remaining 6. An interrupted call is repeated.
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

// The new file gets `mode` less the process's umask; the permissions of the file it replaces are
// not carried over.
void write_file_atomically(const std::filesystem::path& path, const ContentProducer& produce,
                           mode_t mode) {
    const auto dir = path.parent_path();
    std::string temp_name(".");
    // For "a.json" this gives a name such as ".a.json.0123456789ab.tmp". It stays in the target's
    // folder because a rename cannot cross file systems.
    temp_name.append(path.filename().string()).append(".").append(random_hex(kTempHexDigits));
    temp_name.append(kTempSuffix);
    const auto temp = dir / temp_name;
    // O_EXCL makes a name clash an error instead of writing into another writer's file.
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.get() < 0) throw_errno();
    try {
        FileWriter writer(file.get());
        produce(writer);
        writer.flush();
        // Synced before the rename, so that after a crash the final name does not point at content
        // that never reached the disk.
        if (::fsync(file.get()) != 0) throw_errno();
        file.close_checked();
        if (::rename(temp.c_str(), path.c_str()) != 0) throw_errno();
    } catch (...) {
        (void)::unlink(temp.c_str());
        throw;
    }
    sync_folder(dir);
}

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    write_file_atomically(
        path, [bytes](FileWriter& writer) { writer.write(bytes); }, mode);
}

bool is_temporary_file_name(std::string_view name) {
    // "." + NAME + "." + 12 hex digits + ".tmp"
    constexpr std::size_t kTail = 1 + kTempHexDigits + kTempSuffix.size();
    // The tail is 1 + 12 + 4 = 17 characters, so the shortest match has 19, such as
    // ".a.0123456789ab.tmp".
    if (name.size() < 2 + kTail || name.front() != '.') return false;
    if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
    const auto tail = name.substr(name.size() - kTail);
    if (tail.front() != '.') return false;
    for (const char c : tail.substr(1, kTempHexDigits)) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

// A write still in progress has a matching name too, and its rename would fail if the file
// vanished, so run this while nothing writes to the folder. A folder that cannot be opened ends
// the sweep silently.
void remove_stale_temporary_files(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::directory_iterator entries(dir, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto& path = entries->path();
        if (!is_temporary_file_name(path.filename().native())) continue;
        // Kept apart from `error`, so that trouble with one file does not end the loop.
        std::error_code ignored;
        // Only files: a folder of that name is nothing this program made.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            std::filesystem::remove(path, ignored);
        }
    }
}

std::string read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    const RegularFile file = open_regular_file(path, max_bytes);
    // Sized once from the file, so a large file is not copied while the buffer grows.
    std::string content(static_cast<std::size_t>(file.size), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.fd.get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_errno();
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // A file that shrank meanwhile is read as it is now; one that grew is read up to its size
    // when opened, and the parser reports the cut.
    content.resize(filled);
    return content;
}

}  // namespace quillmoth::app_data
