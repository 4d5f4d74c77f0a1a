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
#include "shell/message_reader.hpp"

namespace quillmoth::shell {

// One invoke as it left the page: the message still in the script engine.
struct PendingCall {
    GObjectPtr<JSCValue> message;
    BridgeReply reply;
};

// Runs the page's calls one at a time, each to completion, in the order they arrived. The message's
// texts are taken from the script engine in pieces between the main loop's other work; parsing the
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
    // The texts of the running call (the envelope, then the byte texts), handed to the worker.
    struct Job {
        std::vector<std::string> texts;
    };

    static Outcome prepare(std::vector<std::string> texts);
    void hand_to_worker(std::vector<std::string> texts);
    void pump();
    void finish(Outcome outcome);
    void worker_loop();

    MainThreadRoute route_;
    std::deque<PendingCall> waiting_;
    std::optional<BridgeReply> running_;
    std::unique_ptr<MessageReader> reader_;
    // Lets answers posted by the worker find the queue only while it exists.
    std::shared_ptr<CommandQueue*> alive_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace quillmoth::shell
