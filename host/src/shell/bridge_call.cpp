/*
 * Turns the raw text of an invoke into a BridgeCall, decides which thread it belongs to and runs
 * those that may leave the main thread. A malformed envelope, a repeated key or a bad byte text
 * throws CommandError during parsing, before a command has run. Byte-list arguments travel beside
 * the JSON and end up in call.binary. The caller parses first, then passes to
 * answer_off_main_thread only calls for which runs_on_main_thread is false.
 */
#include "shell/bridge_call.hpp"

#include <exception>

#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/commands.hpp"
#include "quillmoth/desktop/permissions.hpp"
#include "quillmoth/desktop/request_json.hpp"
#include "shell/bridge_reply.hpp"

namespace quillmoth::shell {
namespace {

// Drops the leading "args" so the error names the argument as the command knows it: path [args, a]
// with key b becomes path [a] with key b. Duplicates elsewhere are reported against the message
// itself.
void refuse_duplicate(const std::string& name, const desktop::DuplicateKey& duplicate) {
    if (!duplicate.path.empty() && duplicate.path.front() == "args") {
        desktop::DuplicateKey inside{{duplicate.path.begin() + 1, duplicate.path.end()},
                                     duplicate.key};
        throw CommandError(desktop::duplicate_argument_error(name, inside));
    }
    throw CommandError("invoke message has a duplicate key `" + duplicate.key + "`");
}

}  // namespace

std::string decode_byte_text(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
            continue;
        }
        // Only leads C2 and C3 encode 128 to 255. The bytes C3 A9 give (3 << 6) | 41 = 233, while
        // a lead of C4 would start at 256. The length test comes first, so a pair cut off at the
        // end is refused without reading past it.
        const bool two_bytes = (lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size() &&
                               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0U) == 0x80;
        if (!two_bytes) throw CommandError("expected a list of bytes (integers from 0 to 255)");
        const auto trail = static_cast<unsigned char>(utf8[++i]);
        bytes.push_back(static_cast<char>(((lead & 0x1FU) << 6U) | (trail & 0x3FU)));
    }
    return bytes;
}

BridgeCall parse_bridge_call(std::string_view envelope,
                             const std::vector<std::string_view>& byte_texts) {
    desktop::ParsedJson parsed = desktop::parse_request_json(envelope);
    Json& request = parsed.value;
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        throw CommandError("invoke needs a command name");
    }
    BridgeCall call;
    call.name = request["cmd"].get<std::string>();
    // Checked once the name is known, because the error text quotes it, and before the arguments
    // are taken.
    if (parsed.duplicate) refuse_duplicate(call.name, *parsed.duplicate);
    call.args = request.contains("args") ? std::move(request["args"]) : Json::object();
    // A missing "binary" counts as an empty list, so byte texts sent without keys are refused by
    // the size check.
    const Json keys = request.contains("binary") ? request["binary"] : Json::array();
    if (!keys.is_array() || keys.size() != byte_texts.size()) {
        throw CommandError("invoke message has a malformed byte list");
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].is_string()) throw CommandError("invoke message has a malformed byte list");
        const auto key = keys[i].get<std::string>();
        // An argument may arrive as JSON or as bytes, but not both.
        if (call.args.is_object() && call.args.contains(key)) {
            throw CommandError(desktop::duplicate_argument_error(call.name, {{}, key}));
        }
        try {
            call.binary.emplace(key, decode_byte_text(byte_texts[i]));
        } catch (const CommandError& error) {
            throw CommandError("invalid argument `" + key + "` of command `" + call.name +
                               "`: " + error.what());
        }
    }
    return call;
}

bool runs_on_main_thread(const BridgeCall& call) {
    return call.name.rfind(desktop::kShellCallPrefix, 0) == 0 ||
           desktop::command_thread(call.name) == desktop::CommandThread::main;
}

std::string answer_off_main_thread(BridgeCall call) {
    try {
        desktop::check_command_permitted(call.name);
        const app_data::PlatformPathService paths;
        desktop::NoWindows windows;
        desktop::CommandContext context{paths, windows};
        return resolved_answer_text(desktop::dispatch_command(call.name, std::move(call.args),
                                                              context, std::move(call.binary)));
    } catch (const std::exception& error) {
        return rejected_answer_text(error.what());
    }
}

}  // namespace quillmoth::shell
