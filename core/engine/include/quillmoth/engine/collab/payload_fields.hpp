// Reading the fields of a live event's payload, which comes from another participant and is
// trusted in nothing: a field is either absent, or present with the right type and within bounds.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::engine::collab {

// Longest layer id, layer name and text content a live event may carry.
inline constexpr std::size_t kMaxIdLength = 128;
inline constexpr std::size_t kMaxNameLength = 1024;
inline constexpr std::size_t kMaxTextContentLength = 100'000;
// Longest whole-layer picture: a data URL beyond this is refused before it is decoded.
inline constexpr std::size_t kMaxPixelsDataUrlLength = 256U * 1024U * 1024U;
// Coordinates further out mean nothing on any document.
inline constexpr double kFarthestCoordinate = 1.0e6;

// A field that is absent, or present and acceptable (`value` set), or present and refused.
template <typename T>
struct Field {
    bool present = false;
    std::optional<T> value;

    bool refused() const { return present && !value; }
};

Field<std::string> stringField(const nlohmann::json& payload, std::string_view key,
                               std::size_t maxLength);
Field<double> numberField(const nlohmann::json& payload, std::string_view key);
Field<bool> boolField(const nlohmann::json& payload, std::string_view key);

// A layer id: a non-empty string of at most kMaxIdLength characters.
std::optional<std::string> layerIdOf(const nlohmann::json& payload);

// True when the event was sent by `ownUserId` (the channel may still deliver it).
bool sentBy(const nlohmann::json& payload, const std::optional<std::string>& ownUserId);

}  // namespace quillmoth::engine::collab
