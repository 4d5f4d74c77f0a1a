#pragma once

// Test and benchmark support: the backend served in-process, and a lean realtime client that
// speaks the client library's binary broadcast form over a raw socket, so that thousands of
// messages per second can be counted without the client becoming the bottleneck.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../temp_dir.hpp"
#include "quillmoth/backend/realtime/gateway.hpp"
#include "quillmoth/backend/server.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend::testing {

class InProcessBackend {
  public:
    explicit InProcessBackend(realtime::Limits limits = {})
        : database_(dir_.path()),
          service_{database_, Secrets{"load-test-secret", "load-test-service"}, {}, {}},
          gateway_(
              [](std::string_view) { return realtime::Identity{}; },
              [](const std::string&, const std::string&, const nlohmann::json&) { return false; },
              limits),
          server_(io_, service_, gateway_, 0) {
        server_.start();
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~InProcessBackend() {
        server_.stop();
        gateway_.shutdown();
        io_.stop();
        for (auto& thread : threads_) thread.join();
    }
    InProcessBackend(const InProcessBackend&) = delete;
    InProcessBackend& operator=(const InProcessBackend&) = delete;

    std::uint16_t port() const { return server_.port(); }
    realtime::Gateway& gateway() { return gateway_; }

  private:
    TempDir dir_;
    Database database_;
    Service service_;
    // Before the gateway: sockets the registry still holds must go while their loop exists.
    boost::asio::io_context io_{2};
    realtime::Gateway gateway_;
    Server server_;
    std::vector<std::thread> threads_;
};

// A masked client frame (the mask key is zero, which leaves the payload as it is).
inline std::string client_frame(std::uint8_t opcode, std::string_view payload) {
    std::string frame;
    frame.push_back(static_cast<char>(0x80 | opcode));
    const std::size_t n = payload.size();
    if (n < 126) {
        frame.push_back(static_cast<char>(0x80 | n));
    } else {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(n >> 8));
        frame.push_back(static_cast<char>(n & 0xFF));
    }
    frame.append(4, '\0');
    frame.append(payload);
    return frame;
}

// The client library's binary broadcast push: kind 3, lengths, JSON encoding, then the parts.
inline std::string broadcast_frame(std::string_view topic, std::string_view event,
                                   std::string_view json) {
    std::string body{3, 1, 0, static_cast<char>(topic.size()), static_cast<char>(event.size()),
                     0, 1};
    body.append("1").append(topic).append(event).append(json);
    return client_frame(0x2, body);
}

// One raw realtime socket on the client's io_context. Every received frame is handed to
// `on_frame` as (opcode, payload); the socket reports its end through `on_closed`.
class RawClient : public std::enable_shared_from_this<RawClient> {
  public:
    using FrameHandler = std::function<void(std::uint8_t, std::string_view)>;

    // A `receive_buffer` in bytes is fixed before connecting, so the kernel cannot grow it:
    // a client that does not read then holds only that much.
    // `api_key` is sent as the client library sends it, for servers that demand one.
    RawClient(boost::asio::io_context& io, std::uint16_t port, int receive_buffer = 0,
              const std::string& api_key = "")
        : socket_(io) {
        namespace beast = boost::beast;
        beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
        ws.next_layer().open(boost::asio::ip::tcp::v4());
        if (receive_buffer > 0) {
            ws.next_layer().set_option(
                boost::asio::socket_base::receive_buffer_size(receive_buffer));
        }
        ws.next_layer().connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
        ws.handshake("127.0.0.1", "/realtime/v1/websocket?vsn=2.0.0" +
                                      (api_key.empty() ? "" : "&apikey=" + api_key));
        socket_ = std::move(ws.next_layer());
    }

    // Joins `topic` and waits for the reply (blocking; before the client starts reading).
    void join(const std::string& topic, bool self) {
        const std::string join = R"(["1","1",")" + topic +
                                 R"(","phx_join",{"config":{"broadcast":{"self":)" +
                                 (self ? "true" : "false") + "}}}]";
        boost::asio::write(socket_, boost::asio::buffer(client_frame(0x1, join)));
        bool replied = false;
        on_frame_ = [&](std::uint8_t, std::string_view payload) {
            if (payload.find("phx_reply") != std::string_view::npos) replied = true;
        };
        while (!replied) {
            const std::size_t n = socket_.read_some(boost::asio::buffer(chunk_));
            parse(std::string_view(chunk_.data(), n));
        }
    }

    void start(FrameHandler on_frame, std::function<void()> on_closed) {
        on_frame_ = std::move(on_frame);
        on_closed_ = std::move(on_closed);
        read_next();
    }

    void send(std::string frame) {
        outbox_.push_back(std::move(frame));
        if (outbox_.size() == 1) write_next();
    }

    bool sending() const { return !outbox_.empty(); }

    void close() {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

  private:
    void read_next() {
        socket_.async_read_some(boost::asio::buffer(chunk_),
                                [self = shared_from_this()](auto ec, std::size_t n) {
                                    if (ec) {
                                        if (self->on_closed_) self->on_closed_();
                                        return;
                                    }
                                    self->parse(std::string_view(self->chunk_.data(), n));
                                    self->read_next();
                                });
    }

    void write_next() {
        boost::asio::async_write(socket_, boost::asio::buffer(outbox_.front()),
                                 [self = shared_from_this()](auto ec, std::size_t) {
                                     if (ec) return;
                                     self->outbox_.pop_front();
                                     if (!self->outbox_.empty()) self->write_next();
                                 });
    }

    // Server frames are unmasked and, here, never fragmented.
    void parse(std::string_view bytes) {
        pending_.append(bytes);
        std::size_t at = 0;
        while (pending_.size() - at >= 2) {
            const auto b0 = static_cast<std::uint8_t>(pending_[at]);
            std::size_t length = static_cast<std::uint8_t>(pending_[at + 1]) & 0x7F;
            std::size_t header = 2;
            if (length == 126) {
                if (pending_.size() - at < 4) break;
                length = (static_cast<std::uint8_t>(pending_[at + 2]) << 8) |
                         static_cast<std::uint8_t>(pending_[at + 3]);
                header = 4;
            } else if (length == 127) {
                throw std::runtime_error("unexpectedly large frame");
            }
            if (pending_.size() - at < header + length) break;
            on_frame_(b0 & 0x0F, std::string_view(pending_).substr(at + header, length));
            at += header + length;
        }
        pending_.erase(0, at);
    }

    boost::asio::ip::tcp::socket socket_;
    std::array<char, 256 * 1024> chunk_{};
    std::string pending_;
    std::deque<std::string> outbox_;
    FrameHandler on_frame_;
    std::function<void()> on_closed_;
};

// Reads {"s":sender,"n":sequence} from a server binary broadcast (kind 4) payload.
struct Stamp {
    int sender = -1;
    int sequence = -1;
};

inline Stamp read_stamp(std::string_view body) {
    if (body.size() < 5 || static_cast<std::uint8_t>(body[0]) != 4) return {};
    const std::size_t skip = 5 + static_cast<std::uint8_t>(body[1]) +
                             static_cast<std::uint8_t>(body[2]) +
                             static_cast<std::uint8_t>(body[3]);
    const std::string_view json = body.substr(skip);
    Stamp stamp;
    int* target = nullptr;
    int value = 0;
    bool in_number = false;
    for (const char c : json) {
        if (c == 's') target = &stamp.sender;
        if (c == 'n') target = &stamp.sequence;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            in_number = true;
        } else if (in_number) {
            if (target) *target = value;
            value = 0;
            in_number = false;
        }
    }
    return stamp;
}

inline std::string stamp_json(int sender, int sequence) {
    return R"({"s":)" + std::to_string(sender) + R"(,"n":)" + std::to_string(sequence) + "}";
}

}  // namespace quillmoth::backend::testing
