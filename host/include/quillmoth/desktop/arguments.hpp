#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::desktop {

// Byte-list arguments that arrived as raw bytes beside the JSON arguments (the page's bridge sends
// large byte lists that way), by key.
using BinaryArguments = std::map<std::string, std::string, std::less<>>;

// Reads the named arguments of one command call. Each reader throws CommandError naming the key
// and the command when the key is missing or holds the wrong type, so the first bad argument ends
// the call before the command runs. `bytes` and `record` move their value out instead of copying
// it (payloads can be hundreds of megabytes): read each key once.
class Arguments {
  public:
    Arguments(std::string_view command, Json args, BinaryArguments binary = {});

    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::uint32_t u32(std::string_view key) const;
    [[nodiscard]] bool boolean(std::string_view key) const;
    [[nodiscard]] std::vector<std::string> text_list(std::string_view key) const;
    [[nodiscard]] std::string bytes(std::string_view key);
    // A record argument, read by `read_record(Json&&)` (which throws CommandError with its own
    // text).
    template <typename ReadRecord>
    [[nodiscard]] auto record(std::string_view key, ReadRecord read_record) {
        Json& value = take(key);
        try {
            return read_record(std::move(value));
        } catch (const std::exception& error) {
            fail(key, error.what());
        }
    }

  private:
    [[nodiscard]] const Json& required(std::string_view key) const;
    [[nodiscard]] Json& take(std::string_view key);
    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;

    std::string command_;
    Json args_;
    BinaryArguments binary_;
};

}  // namespace quillmoth::desktop
