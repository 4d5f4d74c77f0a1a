/*
 * Passes calls between the main thread and one worker. The main thread owns waiting_ and running_;
 * only job_ and stopping_ are shared, under mutex_. pump hands the worker one job, the worker
 * posts its outcome back, and finish answers it and pumps the next, so at most one job is in
 * flight.
 */
#include "shell/command_queue.hpp"

#include <glib.h>

#include <exception>
#include <memory>
#include <string_view>

namespace quillmoth::shell {
namespace {

std::string_view view_of(const GBytesPtr& bytes) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return {data == nullptr ? "" : data, size};
}

}  // namespace

CommandQueue::CommandQueue(MainThreadRoute route)
    : route_(std::move(route)),
      alive_(std::make_shared<CommandQueue*>(this)),
      worker_([this] { worker_loop(); }) {}

CommandQueue::~CommandQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void CommandQueue::push(PendingCall call) {
    waiting_.push_back(std::move(call));
    pump();
}

void CommandQueue::pump() {
    // running_ stays set until finish, which keeps a second job from overwriting job_.
    if (running_ || waiting_.empty()) return;
    PendingCall call = std::move(waiting_.front());
    waiting_.pop_front();
    running_.emplace(std::move(call.reply));
    {
        const std::lock_guard lock(mutex_);
        job_ = Job{std::move(call.envelope), std::move(call.byte_texts)};
    }
    wake_.notify_all();
}

CommandQueue::Outcome CommandQueue::prepare(GBytesPtr envelope, std::vector<GBytesPtr> byte_texts) {
    try {
        std::vector<std::string_view> texts;
        for (const auto& text : byte_texts) texts.push_back(view_of(text));
        BridgeCall call = parse_bridge_call(view_of(envelope), texts);
        // The received texts are not needed any more: the payload is held once from here on.
        envelope.reset();
        byte_texts.clear();
        if (runs_on_main_thread(call)) return Outcome{std::nullopt, std::move(call)};
        return Outcome{answer_off_main_thread(std::move(call)), std::nullopt};
    } catch (const std::exception& error) {
        return Outcome{rejected_answer_text(error.what()), std::nullopt};
    }
}

void CommandQueue::finish(Outcome outcome) {
    BridgeReply reply = std::move(*running_);
    running_.reset();
    if (outcome.answer) {
        reply.send_text(*outcome.answer);
    } else {
        try {
            // The route may move the reply away to answer later; the next call then starts without
            // waiting for that answer.
            route_(std::move(*outcome.main_thread_call), reply);
        } catch (const std::exception& error) {
            reply.reject(error.what());
        }
    }
    pump();
}

void CommandQueue::worker_loop() {
    const std::weak_ptr<CommandQueue*> alive(alive_);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
            // Tests job_ rather than stopping_, so a job handed over before the stop still runs.
            if (!job_) return;  // stopping with nothing left to run
            job = std::move(*job_);
            job_.reset();
        }
        auto outcome =
            std::make_shared<Outcome>(prepare(std::move(job.envelope), std::move(job.byte_texts)));
        run_on_main_thread([alive, outcome] {
            // If the queue is gone the outcome is discarded; the call was already rejected when
            // running_ was destroyed.
            if (const auto queue = alive.lock()) (*queue)->finish(std::move(*outcome));
        });
    }
}

}  // namespace quillmoth::shell
