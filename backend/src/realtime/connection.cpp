/*
 * Runs one WebSocket after its handshake: bytes read become frames, frames become protocol
 * messages, and outgoing frames wait in a queue that is written in batches. Other threads may call
 * send and close_gracefully, which change the queue under its mutex and post the rest to the
 * socket's executor, where reading, writing, the timer and closing take place. One write is in
 * flight at a time, marked by writing_. Pending handlers hold a shared pointer, so the connection
 * lives until the last of them has run.
 */
#include "quillmoth/backend/realtime/connection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace quillmoth::backend::realtime {
namespace asio = boost::asio;

namespace {

// Small frames are copied into one staging buffer so that a whole batch leaves in one system
// call; large ones (layer images) are written from where they are.
constexpr std::size_t kFramesPerWrite = 4096;
// A frame of 4095 bytes is copied into the staging buffer; one of 4096 is written in place.
constexpr std::size_t kStagedFrameBytes = 4096;
// Counts large frames only. With 32 of them and a run of small frames before each, one write has
// up to 64 buffers.
constexpr std::size_t kBuffersPerWrite = 32;
constexpr auto kTick = std::chrono::seconds(1);

// Wall-clock seconds, as handed to the protocol; the idle checks use the steady clock, which a
// change of the system time does not move.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Starts nothing: start must be called once a shared pointer owns the object. The ticket is kept
// as a member, so it is held for as long as the connection exists.
Connection::Connection(asio::ip::tcp::socket socket, WireFormat format, Hub& hub,
                       const TokenCheck& check_token, const Limits& limits,
                       std::shared_ptr<SocketBudget> budget, SocketBudget::Ticket ticket)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      format_(format),
      hub_(hub),
      check_token_(check_token),
      limits_(limits),
      budget_(std::move(budget)),
      ticket_(std::move(ticket)),
      reader_(limits.max_message_bytes) {}

// A frame may wait when this socket is within its own limits and the budget of all sockets has
// room; a socket with nothing waiting always takes its next frame, so the sockets that are
// behind are the ones dropped when the budget runs out.
bool Connection::admit_locked(std::size_t bytes) {
    // The socket's own limits come first and hold even for an empty queue. With a limit of 100
    // bytes and 90 waiting, a frame of 10 is admitted and one of 11 is refused.
    if (queued_bytes_ + bytes > limits_.max_queued_bytes ||
        queue_.size() >= limits_.max_queued_messages) {
        return false;
    }
    if (budget_ && !budget_->reserve(bytes)) {
        if (!queue_.empty()) return false;
        // Charged although the budget had no room, so that the later release has a matching entry.
        // Frames already taken into a write do not count as waiting here.
        budget_->charge(bytes);
    }
    queued_bytes_ += bytes;
    return true;
}

void Connection::release_locked(std::size_t bytes) {
    queued_bytes_ -= bytes;
    if (budget_) budget_->release(bytes);
}

void Connection::start() {
    // The protocol holds a weak reference to this socket, which exists only once it is shared.
    protocol_.emplace(hub_, check_token_, limits_, weak_from_this());
    // Set before the first tick, so the idle time is measured from the start and not from an unset
    // value.
    last_heard_ = std::chrono::steady_clock::now();
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->read_next();
        self->schedule_tick();
    });
}

// The first send on an idle socket sets writing_ and posts write_next; sends that follow find it
// set and just add to the queue. Both are decided under the lock, so two threads cannot start two
// writes.
void Connection::send(Frame frame) {
    bool start_writing = false;
    bool overflow = false;
    {
        const std::lock_guard lock(queue_mutex_);
        if (closing_) return;
        if (!admit_locked(frame->size())) {
            // Set now rather than in close_now, so sends that arrive before the posted close runs
            // are dropped.
            closing_ = true;
            overflow = true;
        } else {
            queue_.push_back(std::move(frame));
            start_writing = !writing_;
            writing_ = writing_ || start_writing;
        }
    }
    if (overflow) {
        // A client that does not read its messages is dropped, not buffered for without end.
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close_now(); });
    } else if (start_writing) {
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->write_next(); });
    }
}

// Queues a close frame behind what is already waiting and lets write_next close the socket once
// the queue is empty. Setting closing_ makes later sends do nothing, so the close frame is the
// last one out. A second call has no effect.
void Connection::close_gracefully(std::uint16_t code, std::string reason) {
    const Frame frame = std::make_shared<const std::string>(encode_close_frame(code, reason));
    bool start_writing = false;
    {
        const std::lock_guard lock(queue_mutex_);
        if (closing_) return;
        closing_ = true;
        close_after_flush_ = true;
        // The close frame is charged without asking admit_locked, so a full queue or budget does
        // not keep it from going out.
        if (budget_) budget_->charge(frame->size());
        queued_bytes_ += frame->size();
        queue_.push_back(frame);
        start_writing = !writing_;
        writing_ = true;
    }
    asio::post(socket_.get_executor(), [self = shared_from_this(), start_writing] {
        self->leave_channels();
        // When a write is already running, its completion handler picks up the close frame.
        if (start_writing) self->write_next();
    });
}

void Connection::read_next() {
    socket_.async_read_some(
        asio::buffer(read_buffer_), [self = shared_from_this()](auto ec, std::size_t size) {
            if (ec || self->closed_) {
                self->close_now();
                return;
            }
            self->last_heard_ = std::chrono::steady_clock::now();
            self->reader_.append(std::string_view(self->read_buffer_.data(), size));
            std::optional<FrameError> error;
            // One read can hold several frames, so the reader is drained before more bytes are
            // asked for.
            while (auto frame = self->reader_.next(error)) {
                self->handle(*frame);
                if (self->closed_) return;
            }
            if (error) {
                self->close_gracefully(error->close_code, error->message);
                // Reading stops after a framing error, since the start of the next frame is no
                // longer known, while the queue is still written out.
                return;
            }
            self->read_next();
        });
}

void Connection::handle(const InboundFrame& frame) {
    switch (frame.opcode) {
        case Opcode::Ping:
            // A pong has to carry the ping's payload back unchanged.
            send(std::make_shared<const std::string>(encode_frame(Opcode::Pong, frame.payload)));
            return;
        case Opcode::Pong:
            return;
        case Opcode::Close:
            close_gracefully(1000, "");
            return;
        default:
            break;
    }
    // The reader returns fragmented messages under their first opcode, so what arrives here is
    // either text or binary.
    auto decoded =
        frame.opcode == Opcode::Binary ? decode_binary(frame.payload) : decode_text(frame.payload);
    if (const auto* error = std::get_if<WireError>(&decoded)) {
        refuse_message(error->message);
        return;
    }
    try {
        protocol_->on_message(std::get<InboundMessage>(decoded), unix_now());
    } catch (const std::exception&) {
        // One message a client got wrong must not end the service for everybody.
        refuse_message("malformed message");
    }
}

// A message that could not be handled has no reliable topic or references, so the error goes out
// under the "phoenix" topic. The connection stays open.
void Connection::refuse_message(std::string_view reason) {
    InboundMessage unknown;
    unknown.topic = "phoenix";
    send(std::make_shared<const std::string>(
        encode_reply(format_, unknown, "error", {{"reason", reason}})));
}

// Takes one batch from the queue, writes it and calls itself again on completion until nothing is
// left.
void Connection::write_next() {
    {
        const std::lock_guard lock(queue_mutex_);
        std::size_t count = 0;
        std::size_t large = 0;
        // The batch ends right after the frame that reaches a limit, so a waiting large frame
        // still gets its turn.
        while (count < queue_.size() && count < kFramesPerWrite && large < kBuffersPerWrite) {
            if (queue_[count]->size() >= kStagedFrameBytes) ++large;
            ++count;
        }
        if (count == 0 || closed_) {
            // Cleared under the same lock that send takes: a frame queued just after this starts a
            // new write instead of being left behind.
            writing_ = false;
            if (close_after_flush_ && count == 0) {
                asio::post(socket_.get_executor(),
                           [self = shared_from_this()] { self->close_now(); });
            }
            return;
        }
        batch_.assign(std::make_move_iterator(queue_.begin()),
                      std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(count)));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        // The bytes are given back when frames leave the queue, not when the client has received
        // them.
        for (const Frame& frame : batch_) release_locked(frame->size());
    }
    // Runs of small frames become one staged piece; each large frame is a piece of its own.
    struct Piece {
        const std::string* frame = nullptr;  // null: staged_[offset, offset + size)
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    // Small runs are kept as offsets because appending to staged_ may move its memory; pointers
    // are taken once it is complete. Frames of 100, 200, 5000 and 50 bytes give three pieces:
    // staged 0 to 300, the large frame, and staged 300 to 350.
    std::vector<Piece> pieces;
    staged_.clear();
    for (const Frame& frame : batch_) {
        if (frame->size() >= kStagedFrameBytes) {
            pieces.push_back({frame.get(), 0, frame->size()});
        } else {
            if (pieces.empty() || pieces.back().frame != nullptr) {
                pieces.push_back({nullptr, staged_.size(), 0});
            }
            staged_.append(*frame);
            pieces.back().size += frame->size();
        }
    }
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        buffers.emplace_back(piece.frame ? piece.frame->data() : staged_.data() + piece.offset,
                             piece.size);
    }
    // The time covers the whole batch, because async_write completes only when all bytes are
    // written or an error occurs.
    writing_since_ = std::chrono::steady_clock::now();
    // The buffers point into batch_ and staged_, so neither may change before this handler runs.
    asio::async_write(socket_, buffers, [self = shared_from_this()](auto ec, std::size_t) {
        self->writing_since_.reset();
        self->batch_.clear();
        if (ec) {
            self->close_now();
            return;
        }
        self->write_next();
    });
}

void Connection::end_sessions(std::vector<std::string> session_ids) {
    // Posted because the protocol object is used on the executor; the ids move into the handler,
    // which may run after the caller has returned.
    asio::post(socket_.get_executor(), [self = shared_from_this(), ids = std::move(session_ids)] {
        if (!self->closed_ && self->protocol_) self->protocol_->end_sessions(ids);
    });
}

void Connection::revoked(const std::string& topic, const std::string& reason) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), topic, reason] {
        if (!self->closed_ && self->protocol_) self->protocol_->revoke(topic, reason);
    });
}

void Connection::schedule_tick() {
    timer_.expires_after(kTick);
    timer_.async_wait([self = shared_from_this()](auto ec) {
        // Cancelling the timer ends up here with an error, and returning without a new wait lets
        // go of this handler's shared pointer.
        if (ec || self->closed_) return;
        const auto now = std::chrono::steady_clock::now();
        // A client that takes nothing of what is sent to it is dropped at once.
        if (self->writing_since_ && now - *self->writing_since_ > self->limits_.idle_timeout) {
            self->close_now();
            return;
        }
        if (now - self->last_heard_ > self->limits_.idle_timeout) {
            self->close_gracefully(1000, "idle time-out");
            return;
        }
        self->protocol_->expire(unix_now());
        self->schedule_tick();
    });
}

// Runs on a graceful close and again from close_now, so the protocol's on_closed has to bear being
// called twice.
void Connection::leave_channels() {
    if (protocol_) protocol_->on_closed();
}

// The closed_ flag makes this run once, however many handlers fail and call it.
void Connection::close_now() {
    if (closed_) return;
    closed_ = true;
    {
        const std::lock_guard lock(queue_mutex_);
        closing_ = true;
        queue_.clear();
        // The argument is passed by value, so this gives the whole remaining count back to the
        // budget and leaves queued_bytes_ at zero.
        release_locked(queued_bytes_);
    }
    leave_channels();
    timer_.cancel();
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    // Closing ends a pending read or write with an error; those handlers then call close_now,
    // which returns at once.
    socket_.close(ignored);
}

}  // namespace quillmoth::backend::realtime
