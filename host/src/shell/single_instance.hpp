#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/app_data/paths.hpp"

namespace quillmoth::shell {

// Keeps one running copy per user and data folder, without a session bus: the running copy holds
// a lock file and listens on a Unix socket beside it; a second start hands its arguments over
// that socket and exits.
class SingleInstance {
  public:
    using SecondStartHandler = std::function<void(const std::vector<std::string>& arguments)>;

    // Becomes the running copy, or finds the one that runs. When no per-user place for the lock
    // can be found the program runs without the guarantee (is_primary() is then true).
    static std::unique_ptr<SingleInstance> acquire(const app_data::PathService& paths,
                                                   const std::string& identifier);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    [[nodiscard]] bool is_primary() const { return primary_; }

    // Second copy: hands `arguments` to the running copy and waits until it has taken them.
    // Answers false when the running copy could not be reached.
    bool forward(const std::vector<std::string>& arguments) const;

    // Running copy: from now on every second start calls `handler` on the main loop.
    void listen(SecondStartHandler handler);

    struct Token {};
    explicit SingleInstance(Token /*made by acquire*/) {}

  private:
    static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
    void finish_connection(int fd, bool deliver);

    bool primary_ = true;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    guint listen_source_ = 0;
    std::filesystem::path socket_path_;
    SecondStartHandler handler_;
    struct Connection {
        guint source = 0;
        std::string received;
    };
    std::map<int, Connection> connections_;
};

}  // namespace quillmoth::shell
