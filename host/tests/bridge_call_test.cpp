/*
 * Feeds JSON messages to the bridge parser and checks the call it builds or the exact text it
 * refuses them with. Byte lists travel outside the JSON: the message names them under `binary`,
 * and their contents come as separate texts with one character per byte.
 */
#include "shell/bridge_call.hpp"

#include <gtest/gtest.h>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::shell {
namespace {

std::string rejection(std::string_view envelope, const std::vector<std::string_view>& texts = {}) {
    try {
        (void)parse_bridge_call(envelope, texts);
    } catch (const CommandError& error) {
        return error.what();
    }
    // An accepted message gives a text that no expected error equals, so it shows up as a failed
    // comparison.
    return "(accepted)";
}

TEST(BridgeCall, ByteListsArriveBesideTheArgumentsByteForByte) {
    // Characters 0 to 255 in UTF-8, as the web view hands the text over.
    const std::string text("a\x00\xC2\x80\xC3\xBF", 6);
    // Six bytes of text become four: C2 80 and C3 BF take two bytes each in UTF-8 but stand for
    // the single values 80 and FF.
    const BridgeCall call =
        parse_bridge_call(R"({"cmd":"save_file","args":{"path":"/p"},"binary":["data"]})", {text});
    EXPECT_EQ(call.name, "save_file");
    EXPECT_EQ(call.args, (Json{{"path", "/p"}}));
    EXPECT_EQ(call.binary.at("data"), std::string("a\x00\x80\xFF", 4));
    EXPECT_FALSE(runs_on_main_thread(call));
    EXPECT_TRUE(runs_on_main_thread(parse_bridge_call(R"({"cmd":"desktop_window_close"})", {})));
    EXPECT_TRUE(runs_on_main_thread(parse_bridge_call(R"({"cmd":"shell:window.title"})", {})));
}

TEST(BridgeCall, MalformedMessagesAreRefusedWithTheirReason) {
    EXPECT_EQ(rejection(R"({"args":{}})"), "invoke needs a command name");
    EXPECT_EQ(rejection(R"({"cmd":"read_local_sketch","args":{"id":"a","id":"b"}})"),
              "invalid argument `id` of command `read_local_sketch`: duplicate key `id`");
    EXPECT_EQ(rejection(R"({"cmd":"a","cmd":"b"})"), "invoke message has a duplicate key `cmd`");
    EXPECT_EQ(rejection(R"({"cmd":"save_file","args":{"data":[1]},"binary":["data"]})", {"x"}),
              "invalid argument `data` of command `save_file`: duplicate key `data`");
    // The character is U+20AC, that is 8364, which does not fit in a byte.
    EXPECT_EQ(rejection(R"({"cmd":"save_file","binary":["data"]})", {"\xE2\x82\xAC"}),
              "invalid argument `data` of command `save_file`: expected a list of bytes "
              "(integers from 0 to 255)");
    // One list is named but no text comes with the message.
    EXPECT_EQ(rejection(R"({"cmd":"save_file","binary":["data"]})"),
              "invoke message has a malformed byte list");
}

}  // namespace
}  // namespace quillmoth::shell
