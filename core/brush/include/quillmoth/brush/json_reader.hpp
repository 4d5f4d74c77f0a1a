#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::brush {

// JSON from outside (contents, brush records, points, shapes, live payloads) nests at most this
// deep (objects and arrays, the top level counting 1). Stored records need 6 levels; the rest is
// room for members other clients add. Any recursive step over a tree (copies, comparisons,
// writing) then stays shallow.
inline constexpr std::size_t kMaxJsonDepth = 64;

namespace detail {

// Passes the parser's events on to `Inner` (the library's tree builder or its acceptor) and gives
// up on nesting deeper than the limit.
template <class Json, class Inner>
class DepthLimited {
  public:
    DepthLimited(Inner& inner, std::size_t maxDepth) : dom_(inner), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(typename Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(typename Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
        return dom_.number_float(v, s);
    }
    bool string(typename Json::string_t& v) { return dom_.string(v); }
    bool binary(typename Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
    bool key(typename Json::string_t& v) { return dom_.key(v); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        return dom_.parse_error(position, token, error);
    }

  private:
    bool deeper() { return ++depth_ <= maxDepth_; }

    Inner& dom_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

}  // namespace detail

// The tree of a JSON text; nothing when the text is not JSON or nests deeper than `maxDepth`.
template <class Json = nlohmann::json>
std::optional<Json> readJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth) {
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> builder(result, false);
    detail::DepthLimited<Json, decltype(builder)> limited(builder, maxDepth);
    if (!Json::sax_parse(text.begin(), text.end(), &limited)) return std::nullopt;
    return result;
}

// Whether the text is JSON nested no deeper than `maxDepth`, without building it.
inline bool isBoundedJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth) {
    nlohmann::detail::json_sax_acceptor<nlohmann::json> acceptor;
    detail::DepthLimited<nlohmann::json, decltype(acceptor)> limited(acceptor, maxDepth);
    return nlohmann::json::sax_parse(text.begin(), text.end(), &limited);
}

}  // namespace quillmoth::brush
