#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/bridge_call.hpp"
#include "shell/bridge_reply.hpp"
#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {

// One invoke as it left the page: the envelope and byte texts still in the web view's UTF-8.
struct PendingCall {
    GBytesPtr envelope;
    std::vector<GBytesPtr> byte_texts;
    BridgeReply reply;
};

// Runs the page's calls one at a time, each to completion, in the order they arrived. Reading the
// call and running a file or network command happen on one worker thread, so the window keeps
// painting and answering input meanwhile; window and "shell:" calls run on the main thread when
// their turn comes. Main thread only, except where said.
class CommandQueue {
  public:
    using MainThreadRoute = std::function<void(BridgeCall call, BridgeReply& reply)>;

    explicit CommandQueue(MainThreadRoute route);
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    // Waits for the call that is running (a write is never cut short); drops the waiting ones.
    ~CommandQueue();

    void push(PendingCall call);

  private:
    // What the worker found: the answer, or a call for the main thread.
    struct Outcome {
        std::optional<std::string> answer;
        std::optional<BridgeCall> main_thread_call;
    };
    // The texts of the running call, handed to the worker.
    struct Job {
        GBytesPtr envelope;
        std::vector<GBytesPtr> byte_texts;
    };

    static Outcome prepare(GBytesPtr envelope, std::vector<GBytesPtr> byte_texts);
    void pump();
    void finish(Outcome outcome);
    void worker_loop();

    MainThreadRoute route_;
    std::deque<PendingCall> waiting_;
    std::optional<BridgeReply> running_;
    // Lets answers posted by the worker find the queue only while it exists.
    std::shared_ptr<CommandQueue*> alive_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace quillmoth::shell
