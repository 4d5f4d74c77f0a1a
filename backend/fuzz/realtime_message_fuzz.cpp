// libFuzzer target: the realtime message parser (text and binary forms) and the channel protocol
// that acts on what it reads. The first byte picks the form; any bytes must get an answer or a
// refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "quillmoth/backend/realtime/protocol.hpp"

namespace {
namespace rt = quillmoth::backend::realtime;

// A socket that drops what it is sent.
class NullPeer : public rt::Peer {
  public:
    void send(rt::Frame) override {}
    rt::WireFormat format() const override { return rt::WireFormat::Arrays; }
};

rt::TokenCheck token_check() {
    return [](std::string_view token) -> std::variant<rt::Identity, rt::TokenRefused> {
        if (token == "user-token") return rt::Identity{"user-1", 0};
        return rt::TokenRefused{"invalid token"};
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto decoded = data[0] % 2 == 0 ? rt::decode_text(bytes) : rt::decode_binary(bytes);
    const auto* message = std::get_if<rt::InboundMessage>(&decoded);
    if (message == nullptr) return 0;
    rt::Hub hub([](const std::string&, const std::string&, const nlohmann::json&) { return true; });
    const rt::Limits limits;
    const auto peer = std::make_shared<NullPeer>();
    rt::ChannelProtocol protocol(hub, token_check(), limits, peer);
    protocol.on_message(*message, 1'000);
    // The same message again, now that a join may have taken.
    protocol.on_message(*message, 1'000);
    protocol.on_closed();
    return 0;
}
