#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend::realtime {

// WebSocket framing for the server side of an upgraded connection. The realtime service writes
// many small frames per socket; owning the framing lets it send a whole queue with one system call.

enum class Opcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// One complete message (fragments joined) or one control frame.
struct InboundFrame {
    Opcode opcode = Opcode::Text;
    std::string payload;
};

// Why the reader gave up on a connection; the connection is closed with `close_code`.
struct FrameError {
    std::uint16_t close_code = 1002;
    std::string message;
};

// Reads client frames from the byte stream. Client frames must be masked; messages longer than
// `max_message_bytes` (after joining fragments) are refused.
class FrameReader {
  public:
    explicit FrameReader(std::size_t max_message_bytes) : max_message_bytes_(max_message_bytes) {}

    void append(std::string_view bytes) { buffer_.append(bytes); }

    // The next complete message or control frame, none while more bytes are needed, or an error.
    std::optional<InboundFrame> next(std::optional<FrameError>& error);

  private:
    std::size_t max_message_bytes_;
    std::string buffer_;
    std::size_t consumed_ = 0;
    std::optional<Opcode> message_opcode_;
    std::string message_;
};

// A complete unmasked server frame (header and payload), ready to be written as is.
std::string encode_frame(Opcode opcode, std::string_view payload);
std::string encode_close_frame(std::uint16_t code, std::string_view reason);

}  // namespace quillmoth::backend::realtime
