/*
 * Starts the bundled backend as a child process when the configured local port is silent, and
 * stops it when the owning object is destroyed. The need is checked first, then the data folder is
 * created, the child is forked, and its port is polled until it answers, the child ends or the
 * attempts run out. The child's pid links start and the destructor; -1 means there is nothing left
 * to stop.
 */
#include "shell/embedded_backend.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app_data/file_descriptor.hpp"
#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/install_layout.hpp"
#include "quillmoth/desktop/log.hpp"

namespace quillmoth::shell {
namespace {

// A first start creates the database and its secrets; a slow disk may take a while.
constexpr int kReadyAttempts = 300;
// With this pause, 300 ready attempts wait about 15 seconds and 200 stop attempts about 10.
constexpr auto kPollPause = std::chrono::milliseconds(50);
constexpr int kStopAttempts = 200;

// WNOHANG makes waitpid return 0 while the child runs and its pid once it has ended. A true answer
// has also reaped the child, so the pid must not be signalled afterwards.
bool has_ended(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Everything the child needs is prepared before the fork: after it only async-signal-safe calls.
pid_t spawn(const std::filesystem::path& program, std::uint16_t port,
            const std::filesystem::path& data_dir) {
    std::vector<std::string> arguments{program.string(), "--port", std::to_string(port),
                                       "--data-dir", data_dir.string()};
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must stay unchanged until execv.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const app_data::FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // The log is emptied at each start. dup2 clears close-on-exec on the copies, so the standard
    // streams survive execv while these descriptors do not.
    const app_data::FileDescriptor output(
        ::open((data_dir / "backend.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (input.get() < 0 || output.get() < 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The backend must not outlive the program, even when the program is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come; a changed parent pid
    // reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(input.get(), STDIN_FILENO);
    ::dup2(output.get(), STDOUT_FILENO);
    ::dup2(output.get(), STDERR_FILENO);
    ::execv(argv.front(), argv.data());
    ::_exit(127);
}

}  // namespace

bool local_port_answers(std::uint16_t port) {
    const app_data::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
           0;
}

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::start(const std::filesystem::path& program,
                                                        std::uint16_t port,
                                                        const std::filesystem::path& data_dir) {
    const pid_t pid = spawn(program, port, data_dir);
    if (pid < 0) {
        log_line("Could not start the bundled backend");
        return nullptr;
    }
    // Owned from here on, so an exception during the wait still stops the child.
    auto backend = std::make_unique<EmbeddedBackend>(Token{}, pid);
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        if (local_port_answers(port)) return backend;
        if (has_ended(pid)) {
            // has_ended reaped the child and the system may reuse its pid; -1 keeps the destructor
            // from signalling it.
            backend->pid_ = -1;
            log_line("The bundled backend stopped at start; see " +
                     (data_dir / "backend.log").string());
            return nullptr;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    log_line("The bundled backend does not answer");
    // A slow child is kept: dropping the object here would stop it.
    return backend;
}

EmbeddedBackend::~EmbeddedBackend() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        if (has_ended(pid_)) return;
        std::this_thread::sleep_for(kPollPause);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::unique_ptr<EmbeddedBackend> start_embedded_backend_if_needed(
    const std::string& backend_url, const std::filesystem::path& data_dir) {
    const auto port = desktop::local_backend_port(backend_url);
    if (!port || data_dir.empty() || local_port_answers(*port)) return nullptr;
    const auto program = desktop::find_bundled_backend(desktop::running_program_directory());
    if (!program) {
        log_line(
            "No backend answers at the configured local address and no bundled backend was found");
        return nullptr;
    }
    try {
        // spawn opens backend.log in this folder, so it must exist first.
        app_data::create_dir_all(data_dir);
    } catch (const std::exception& error) {
        log_line(std::string("Could not create the backend's data folder: ") + error.what());
        return nullptr;
    }
    return EmbeddedBackend::start(*program, *port, data_dir);
}

}  // namespace quillmoth::shell
