/*
 * Reads single values out of event payloads and tells three outcomes apart. An absent key gives an
 * empty Field, an unusable value gives one marked present but without a value, and a usable one
 * carries its value. Callers can therefore put a default in place of the first and drop the event
 * on the second.
 */
#include "quillmoth/engine/collab/payload_fields.hpp"

#include <cmath>

namespace quillmoth::engine::collab {

namespace {

const nlohmann::json* member(const nlohmann::json& payload, std::string_view key) {
    if (!payload.is_object()) return nullptr;
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &*it;
}

}  // namespace

Field<std::string> stringField(const nlohmann::json& payload, std::string_view key,
                               std::size_t maxLength) {
    const nlohmann::json* value = member(payload, key);
    if (value == nullptr) return {};
    // The limit counts bytes, not characters, and a string of exactly that size passes. Reading by
    // reference avoids copying an oversized one.
    if (!value->is_string() || value->get_ref<const std::string&>().size() > maxLength) {
        return {true, std::nullopt};
    }
    return {true, value->get<std::string>()};
}

Field<double> numberField(const nlohmann::json& payload, std::string_view key) {
    const nlohmann::json* value = member(payload, key);
    if (value == nullptr) return {};
    // The kind is checked first, since get<double> throws on a string.
    if (!value->is_number() || !std::isfinite(value->get<double>())) return {true, std::nullopt};
    return {true, value->get<double>()};
}

Field<bool> boolField(const nlohmann::json& payload, std::string_view key) {
    const nlohmann::json* value = member(payload, key);
    if (value == nullptr) return {};
    if (!value->is_boolean()) return {true, std::nullopt};
    return {true, value->get<bool>()};
}

std::optional<std::string> layerIdOf(const nlohmann::json& payload) {
    // Absent, unusable and empty ids all end as nullopt, so callers need one check.
    const Field<std::string> id = stringField(payload, "layerId", kMaxIdLength);
    if (!id.value || id.value->empty()) return std::nullopt;
    return id.value;
}

bool sentBy(const nlohmann::json& payload, const std::optional<std::string>& ownUserId) {
    const nlohmann::json* sender = member(payload, "userId");
    return ownUserId && sender != nullptr && sender->is_string() &&
           sender->get_ref<const std::string&>() == *ownUserId;
}

}  // namespace quillmoth::engine::collab
