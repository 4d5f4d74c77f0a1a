/*
 * Decides by a file lock which process is the running copy, and carries a later start's arguments
 * to it over a Unix socket. The lock alone settles the question; the socket is only the channel,
 * and a second start retries while it is not ready. Both names come from the data folder, so
 * different folders can run side by side. On the running copy, the main loop accepts connections,
 * collects bytes until the sender finishes, hands the arguments to the handler and then closes the
 * connection, which the sender takes as its acknowledgement.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/json.hpp"
#include "quillmoth/desktop/log.hpp"

namespace quillmoth::shell {
namespace {

// 1,048,576 bytes; a connection that sends more is dropped undelivered.
constexpr std::size_t kMaxMessageBytes = 1U << 20U;
// With 10 ms between attempts, a second start waits about two seconds in all for the socket.
constexpr int kConnectAttempts = 200;
constexpr int kConnectRetryMs = 10;
// Applies to each wait in forward, not to the whole exchange.
constexpr int kAcknowledgeTimeoutMs = 5000;

// 64-bit FNV-1a, written as 16 digits with leading zeros kept, so the name's length is fixed. The
// result must be the same in every process, which std::hash does not promise. It shortens a path
// and is not a cryptographic hash.
std::string fnv1a_hex(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        // Without the cast, a byte above 127 could be sign-extended and change the upper bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(hash >> shift) & 0xFU]);
    return out;
}

// The lock and socket name without extension, in a folder only this user can write to.
std::optional<std::filesystem::path> instance_base(const app_data::PathService& paths,
                                                   const std::string& identifier) {
    // The folder's real path names the lock: every spelling of one folder ("//", ".", "..",
    // links) must meet the same running copy.
    auto data_dir = paths.app_data_dir();
    // canonical() fails on a path that does not exist, so the folder is created first.
    app_data::create_dir_all(data_dir);
    std::error_code error;
    data_dir = std::filesystem::canonical(data_dir, error);
    if (error) throw CommandError(error);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base;
    if (runtime != nullptr && std::filesystem::path(runtime).is_absolute() &&
        std::filesystem::is_directory(runtime)) {
        // One running copy per data folder: the folder's path names the socket.
        base = std::filesystem::path(runtime) / (identifier + "-" + fnv1a_hex(data_dir.string()));
    } else {
        // Inside the data folder the location itself tells instances apart, so neither identifier
        // nor hash is needed.
        base = data_dir / ".instance";
    }
    // The 6 is ".sock" plus the terminating zero. Where sun_path holds 108 bytes, a base of 102
    // bytes just fits and one of 103 is refused.
    if (base.string().size() + 6 > sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return base;
}

sockaddr_un socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never written, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// The kernel supplies the peer's user id, so it does not rest on anything the peer sends.
bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

int connect_with_retries(const std::filesystem::path& path) {
    const sockaddr_un address = socket_address(path);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return fd;
        }
        // Saved at once, because close() may overwrite errno.
        const int failure = errno;
        ::close(fd);
        // The running copy may hold the lock but not be listening yet.
        if (failure != ECONNREFUSED && failure != ENOENT) return -1;
        (void)::poll(nullptr, 0, kConnectRetryMs);
    }
    return -1;
}

}  // namespace

// Returns an object in every case shown here and leaves primary_ true unless the lock attempt
// fails. When the folder, lock file or socket can't be set up, the program runs on as primary
// without a listening socket.
std::unique_ptr<SingleInstance> SingleInstance::acquire(const app_data::PathService& paths,
                                                        const std::string& identifier) {
    auto instance = std::make_unique<SingleInstance>(Token{});
    std::optional<std::filesystem::path> base;
    try {
        base = instance_base(paths, identifier);
    } catch (const CommandError& error) {
        log_line(std::string("Single instance unavailable: ") + error.what());
        return instance;
    }
    if (!base) {
        log_line("Single instance unavailable: the data folder path is too long");
        return instance;
    }
    instance->socket_path_ = base->string() + ".sock";
    const auto lock_path = base->string() + ".lock";
    // The lock belongs to this open descriptor, so it must stay open as long as the copy runs. The
    // kernel releases it even after a crash, and O_CLOEXEC keeps it from passing to a program
    // started by exec.
    instance->lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (instance->lock_fd_ < 0) {
        log_line("Single instance unavailable: " + std::string(std::strerror(errno)));
        return instance;
    }
    // LOCK_NB makes this return at once instead of waiting for the other copy to end. The socket
    // path is already set by then, as forward needs it.
    if (::flock(instance->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        instance->primary_ = false;
        return instance;
    }
    // The lock is ours, so a socket file left by a crashed copy is stale.
    (void)::unlink(instance->socket_path_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = socket_address(instance->socket_path_);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        log_line("Single instance unavailable: " + std::string(std::strerror(errno)));
        if (fd >= 0) ::close(fd);
        return instance;
    }
    instance->listen_fd_ = fd;
    return instance;
}

// Event sources go before their descriptors, so the main loop does not watch a closed or reused
// number. The socket file is removed while the lock is still held; afterwards it could be a new
// copy's socket. The lock file itself stays on disk.
SingleInstance::~SingleInstance() {
    for (auto& [fd, connection] : connections_) {
        g_source_remove(connection.source);
        ::close(fd);
    }
    if (listen_source_ != 0) g_source_remove(listen_source_);
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        (void)::unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::forward(const std::vector<std::string>& arguments) const {
    const int fd = connect_with_retries(socket_path_);
    if (fd < 0) return false;
    const std::string message =
        Json{{"args", arguments}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    // MSG_NOSIGNAL turns a vanished receiver into an error instead of SIGPIPE. The shutdown that
    // follows marks the end of the message, since no length is sent.
    bool sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(message.size());
    ::shutdown(fd, SHUT_WR);
    // The running copy closes the connection once it has acted on the message.
    pollfd watched{fd, POLLIN, 0};
    std::array<char, 64> ignored{};
    // Reading 0 bytes means the other side has closed. A timeout also ends the wait, and the
    // result is still true, as it reports only that the message was sent.
    while (sent && ::poll(&watched, 1, kAcknowledgeTimeoutMs) > 0) {
        if (::read(fd, ignored.data(), ignored.size()) <= 0) break;
    }
    ::close(fd);
    return sent;
}

void SingleInstance::listen(SecondStartHandler handler) {
    // Without a socket the handler is not stored, and no second start can arrive.
    if (listen_fd_ < 0) return;
    handler_ = std::move(handler);
    // The raw pointer is why this object must stay in place while the loop runs; the destructor
    // removes the source.
    listen_source_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_incoming, this);
}

gboolean SingleInstance::on_incoming(gint fd, GIOCondition, gpointer self) {
    auto& instance = *static_cast<SingleInstance*>(self);
    // Accepts until the non-blocking socket has no more to give, so starts that arrive together
    // are handled in one wake-up.
    for (;;) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) break;
        if (!peer_is_same_user(client)) {
            ::close(client);
            continue;
        }
        instance.connections_[client].source = g_unix_fd_add(
            client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, self);
    }
    return G_SOURCE_CONTINUE;
}

// Gathers one message, possibly over several wake-ups, keeping the partial text in the
// connection's entry. Once the connection is finished, G_SOURCE_REMOVE retires its source, so the
// entry must already be gone or the destructor would remove that source a second time.
gboolean SingleInstance::on_readable(gint fd, GIOCondition, gpointer self) {
    auto& instance = *static_cast<SingleInstance*>(self);
    auto& connection = instance.connections_[fd];
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            connection.received.append(buffer.data(), static_cast<std::size_t>(got));
            if (connection.received.size() > kMaxMessageBytes) break;
            continue;
        }
        // Nothing more to read for now; the loop calls again when data or the end arrives.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
        // Only a clean end of stream delivers; a read error discards what has arrived.
        instance.finish_connection(fd, got == 0);
        return G_SOURCE_REMOVE;
    }
    instance.finish_connection(fd, false);
    return G_SOURCE_REMOVE;
}

void SingleInstance::finish_connection(int fd, bool deliver) {
    // Text and entry are taken out before the handler runs, so no reference into the map is used
    // after the erase. The descriptor is closed only after the handler returns, because that close
    // is what forward waits for. A message {"args":["a"]} calls the handler with one string, "a".
    const std::string received = std::move(connections_[fd].received);
    connections_.erase(fd);
    if (deliver && handler_) {
        try {
            const Json message = Json::parse(received);
            handler_(message.at("args").get<std::vector<std::string>>());
        } catch (const Json::exception&) {
            // Not a message of this program; ignored.
        }
    }
    ::close(fd);
}

}  // namespace quillmoth::shell
