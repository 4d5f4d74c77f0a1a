/*
 * Feeds single text messages to the answering function and compares each reply with the expected
 * JSON. A heartbeat is answered with ok, a join with an error, and unreadable input with an error
 * that has an empty topic and a null ref.
 */
#include "quillmoth/backend/realtime_messages.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillmoth::backend {
namespace {

TEST(AnswerRealtimeMessage, RepliesToEachMessageWithItsTopicAndRef) {
    struct Case {
        const char* message;
        const char* reply;
    };
    // A message without a ref still gets a reply, with ref null. A numeric topic counts as
    // malformed, just like text that is not JSON.
    const Case cases[] = {
        {R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"7"})",
         R"({"event":"phx_reply","payload":{"response":{},"status":"ok"},"ref":"7","topic":"phoenix"})"},
        {R"({"topic":"realtime:room","event":"phx_join","payload":{},"ref":"8"})",
         R"({"event":"phx_reply","payload":{"response":{"reason":"unmatched topic"},"status":"error"},"ref":"8","topic":"realtime:room"})"},
        {R"({"topic":"phoenix","event":"heartbeat"})",
         R"({"event":"phx_reply","payload":{"response":{},"status":"ok"},"ref":null,"topic":"phoenix"})"},
        {R"(not json)",
         R"({"event":"phx_reply","payload":{"response":{"reason":"malformed message"},"status":"error"},"ref":null,"topic":""})"},
        {R"({"topic":3,"event":"heartbeat"})",
         R"({"event":"phx_reply","payload":{"response":{"reason":"malformed message"},"status":"error"},"ref":null,"topic":""})"},
    };
    for (const auto& c : cases) {
        // Both sides are parsed first, so key order and spacing do not matter.
        EXPECT_EQ(nlohmann::json::parse(answer_realtime_message(c.message)),
                  nlohmann::json::parse(c.reply))
            << c.message;
    }
}

}  // namespace
}  // namespace quillmoth::backend
