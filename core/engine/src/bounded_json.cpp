/*
 * Parses or merely checks JSON text with a cap on how deeply objects and arrays nest. Both entry
 * points put a depth counter between the library's event parser and the receiver of its events, a
 * tree builder or an acceptor. A false answer from the counter ends the parse at once, so
 * over-deep text fails just as malformed text does.
 */
#include "quillmoth/engine/bounded_json.hpp"

namespace quillmoth::engine {
namespace {

using Json = nlohmann::json;

// Passes the parser's events on to `Inner` (the library's tree builder or its acceptor) and stops
// the parse at the first object or array deeper than the limit.
template <typename Inner>
class DepthLimited {
  public:
    DepthLimited(Inner& inner, std::size_t maxDepth) : inner_(inner), maxDepth_(maxDepth) {}

    bool null() { return inner_.null(); }
    bool boolean(bool v) { return inner_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return inner_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return inner_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return inner_.number_float(v, s);
    }
    bool string(Json::string_t& v) { return inner_.string(v); }
    bool binary(Json::binary_t& v) { return inner_.binary(v); }
    bool start_object(std::size_t n) { return deeper() && inner_.start_object(n); }
    bool key(Json::string_t& v) { return inner_.key(v); }
    bool end_object() {
        // Leaving a container frees its level, so siblings do not add up.
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t n) { return deeper() && inner_.start_array(n); }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        return inner_.parse_error(position, token, error);
    }

  private:
    // The outermost container is level 1: with a limit of 2, [[1]] passes and [[[1]]] stops at the
    // third bracket.
    bool deeper() { return ++depth_ <= maxDepth_; }

    Inner& inner_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

template <typename Inner>
bool parseLimited(std::string_view text, Inner& inner, std::size_t maxDepth) {
    DepthLimited<Inner> limited(inner, maxDepth);
    return Json::sax_parse(text.begin(), text.end(), &limited);
}

}  // namespace

std::optional<Json> parseBoundedJson(std::string_view text, std::size_t maxDepth) {
    Json parsed;
    nlohmann::detail::json_sax_dom_parser<Json> builder(parsed, false);
    // A depth stop sends no parse_error to the builder, so a partial tree may remain and the false
    // result is what rejects it. The text null succeeds, giving a JSON null rather than an empty
    // optional.
    if (!parseLimited(text, builder, maxDepth) || parsed.is_discarded()) return std::nullopt;
    return parsed;
}

bool isBoundedJson(std::string_view text, std::size_t maxDepth) {
    nlohmann::detail::json_sax_acceptor<Json> acceptor;
    return parseLimited(text, acceptor, maxDepth);
}

}  // namespace quillmoth::engine
