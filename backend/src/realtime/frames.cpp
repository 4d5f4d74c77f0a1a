/*
 * Turns a stream of bytes into WebSocket messages and builds the frames sent back. The reader
 * keeps unread bytes in buffer_ and the fragments of an unfinished message in message_, so a frame
 * or message may arrive over many reads. Its next method is called until it returns nothing; an
 * error set by then means the stream cannot be read any further.
 */
#include "quillmoth/backend/realtime/frames.hpp"

#include <array>

namespace quillmoth::backend::realtime {
namespace {

bool is_control(std::uint8_t opcode) {
    return (opcode & 0x8) != 0;
}

bool is_known(std::uint8_t opcode) {
    return opcode == 0x0 || opcode == 0x1 || opcode == 0x2 || opcode == 0x8 || opcode == 0x9 ||
           opcode == 0xA;
}

// Bytes 01 00 give 256. The cast to unsigned char matters where char is signed: 0xFF would
// otherwise widen to all ones and spoil the higher bits.
std::uint64_t read_big_endian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

}  // namespace

// Returns one control frame or one complete message. No value and no error means more bytes are
// needed.
std::optional<InboundFrame> FrameReader::next(std::optional<FrameError>& error) {
    while (true) {
        const std::string_view rest = std::string_view(buffer_).substr(consumed_);
        if (rest.size() < 2) break;
        const auto b0 = static_cast<std::uint8_t>(rest[0]);
        const auto b1 = static_cast<std::uint8_t>(rest[1]);
        const bool fin = (b0 & 0x80) != 0;
        const std::uint8_t opcode = b0 & 0x0F;
        if ((b0 & 0x70) != 0 || !is_known(opcode)) {
            error = FrameError{1002, "unsupported frame"};
            return std::nullopt;
        }
        if ((b1 & 0x80) == 0) {
            error = FrameError{1002, "client frames must be masked"};
            return std::nullopt;
        }
        // A length of 126 or 127 is a marker for a 2-byte or 8-byte length that follows. With
        // second byte 0xFE and then 01 00, the payload is 256 bytes, the header 4, and the whole
        // frame with its mask 264.
        std::size_t header = 2;
        std::uint64_t length = b1 & 0x7F;
        if (length == 126) {
            if (rest.size() < 4) break;
            length = read_big_endian(rest.substr(2, 2));
            header = 4;
        } else if (length == 127) {
            if (rest.size() < 10) break;
            length = read_big_endian(rest.substr(2, 8));
            header = 10;
        }
        if (is_control(opcode) && (length > 125 || !fin)) {
            error = FrameError{1002, "invalid control frame"};
            return std::nullopt;
        }
        // Refused from the header alone, before the payload is buffered. Testing length by itself
        // first keeps the sum from wrapping around on a huge 64-bit value.
        if (length > max_message_bytes_ || message_.size() + length > max_message_bytes_) {
            error = FrameError{1009, "message too large"};
            return std::nullopt;
        }
        // Nothing has been consumed yet, so the header is simply parsed again when more bytes have
        // arrived.
        if (rest.size() < header + 4 + length) break;
        const std::string_view mask = rest.substr(header, 4);
        std::string payload(rest.substr(header + 4, length));
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
        consumed_ += header + 4 + length;

        // Control frames may come between the fragments of a message, so they are returned without
        // touching message_.
        if (is_control(opcode))
            return InboundFrame{static_cast<Opcode>(opcode), std::move(payload)};
        if (opcode == 0x0) {
            if (!message_opcode_) {
                error = FrameError{1002, "continuation without a message"};
                return std::nullopt;
            }
            message_ += payload;
        } else {
            if (message_opcode_) {
                error = FrameError{1002, "new message inside a fragmented one"};
                return std::nullopt;
            }
            message_opcode_ = static_cast<Opcode>(opcode);
            message_ = std::move(payload);
        }
        if (fin) {
            InboundFrame frame{*message_opcode_, std::move(message_)};
            message_opcode_.reset();
            // A moved-from string has no promised content, and the size check above counts on an
            // empty one between messages.
            message_.clear();
            return frame;
        }
    }
    // Drop what has been read so the buffer holds at most one partial frame.
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    return std::nullopt;
}

std::string encode_frame(Opcode opcode, std::string_view payload) {
    std::string frame;
    // The longest header is 2 bytes plus an 8-byte length; frames from a server carry no mask.
    frame.reserve(payload.size() + 10);
    frame.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
    const std::uint64_t length = payload.size();
    // The shortest form that fits is used: 5 is written as one byte, 300 as 126, 1, 44.
    if (length < 126) {
        frame.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        frame.push_back(static_cast<char>(126));
        frame.push_back(static_cast<char>(length >> 8));
        frame.push_back(static_cast<char>(length & 0xFF));
    } else {
        frame.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(static_cast<char>((length >> shift) & 0xFF));
        }
    }
    frame.append(payload);
    return frame;
}

std::string encode_close_frame(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    // With the 2-byte code this makes at most 122 bytes, within the 125 a control frame may carry.
    payload.append(reason.substr(0, 120));
    return encode_frame(Opcode::Close, payload);
}

}  // namespace quillmoth::backend::realtime
