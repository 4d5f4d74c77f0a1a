#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/arguments.hpp"
#include "quillmoth/desktop/json.hpp"

namespace quillmoth::shell {

// One invoke from the page as the bridge script sends it: the JSON envelope
// {"cmd": NAME, "args": {...}, "binary": [KEY, ...]} and, beside it, one text per key of "binary"
// holding that byte-list argument as characters 0 to 255 (so a large byte list travels as one
// byte per element instead of a JSON number each).
struct BridgeCall {
    std::string name;
    Json args;
    desktop::BinaryArguments binary;
};

// Reads the envelope and the byte texts (UTF-8); throws CommandError with the rejection text.
[[nodiscard]] BridgeCall parse_bridge_call(std::string_view envelope,
                                           const std::vector<std::string_view>& byte_texts);

// Window commands, "shell:" calls and unknown names belong to the main thread; the rest only touch
// files or the network.
[[nodiscard]] bool runs_on_main_thread(const BridgeCall& call);

// Runs a call that may leave the main thread and answers the reply text; never throws.
[[nodiscard]] std::string answer_off_main_thread(BridgeCall call);

// The bytes of a text of characters 0 to 255 given in UTF-8; throws CommandError.
[[nodiscard]] std::string decode_byte_text(std::string_view utf8);

}  // namespace quillmoth::shell
