/*
 * Answers a realtime text message without keeping any state: a heartbeat on topic phoenix gets ok,
 * other well-formed messages an unmatched topic error, and the rest a malformed message error.
 */
#include "quillmoth/backend/realtime_messages.hpp"

#include <nlohmann/json.hpp>

namespace quillmoth::backend {
namespace {

nlohmann::json reply(const nlohmann::json& message, std::string_view status,
                     nlohmann::json response) {
    return {{"topic", message.value("topic", "")},
            {"event", "phx_reply"},
            {"payload", {{"status", status}, {"response", std::move(response)}}},
            {"ref", message.contains("ref") ? message["ref"] : nlohmann::json()}};
}

}  // namespace

std::string answer_realtime_message(std::string_view text) {
    // With exceptions off, bad input yields a discarded value, which the is_object test turns
    // away.
    const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("topic") || !message["topic"].is_string() ||
        !message.contains("event") || !message["event"].is_string()) {
        // The message itself is not passed on, because reply would throw on a topic that is not a
        // string.
        return reply(nlohmann::json::object(), "error", {{"reason", "malformed message"}}).dump();
    }
    if (message["topic"] == "phoenix" && message["event"] == "heartbeat") {
        return reply(message, "ok", nlohmann::json::object()).dump();
    }
    return reply(message, "error", {{"reason", "unmatched topic"}}).dump();
}

}  // namespace quillmoth::backend
