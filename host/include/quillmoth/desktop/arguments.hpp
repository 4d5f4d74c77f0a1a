#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::desktop {

// Reads the named arguments of one command call. Each reader throws CommandError naming the key
// and the command when the key is missing or holds the wrong type, so the first bad argument ends
// the call before the command runs.
class Arguments {
  public:
    Arguments(std::string_view command, const Json& args);

    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::uint32_t u32(std::string_view key) const;
    [[nodiscard]] bool boolean(std::string_view key) const;
    [[nodiscard]] std::string bytes(std::string_view key) const;
    [[nodiscard]] std::vector<std::string> text_list(std::string_view key) const;
    // A record argument, read by `read_record` (which throws CommandError with its own text).
    template <typename ReadRecord>
    [[nodiscard]] auto record(std::string_view key, ReadRecord read_record) const {
        const Json& value = required(key);
        try {
            return read_record(value);
        } catch (const std::exception& error) {
            fail(key, error.what());
        }
    }

  private:
    [[nodiscard]] const Json& required(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;

    std::string command_;
    const Json& args_;
};

}  // namespace quillmoth::desktop
