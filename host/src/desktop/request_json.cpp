/*
 * Parses a JSON text into a value by recursive descent and reports a repeated key beside it. One
 * read position moves forward through the input: `value` looks at the next character and hands
 * over to the reader of that kind, which leaves the position just after what it consumed. Objects
 * and arrays call `value` again with a greater depth and keep a path of enclosing names for the
 * duplicate report. A syntax error throws and ends the parse, whereas a repeated key is only
 * recorded, so callers must look at it themselves.
 */
#include "quillmoth/desktop/request_json.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/utf8.hpp"

namespace quillmoth::desktop {
namespace {

// Bounds the recursion, since each nested object or array uses more stack. The outermost value has
// depth 0, so a value at depth 512 is still read and one at 513 fails.
constexpr int kMaxDepth = 512;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A JSON reader for requests and files: texts are sized once and copied once from the input, and
// keys given twice are noted instead of silently replacing the first.
class Reader {
  public:
    // Neither argument is copied, so the text and the result must outlive the reader.
    Reader(std::string_view text, ParsedJson& out) : text_(text), out_(out) {}

    void parse() {
        out_.value = value(0);
        skip_space();
        // Only white space may follow the value: `{} x` is refused at byte 3.
        if (at_ != text_.size()) fail("unexpected characters after the value");
    }

  private:
    [[noreturn]] void fail(std::string_view what) const {
        throw CommandError("parse error at byte " + std::to_string(at_) + ": " + std::string(what));
    }

    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
    }

    // Yields a NUL at the end instead of reading past it. A NUL byte in the input looks the same,
    // so error paths compare `at_` with the size to tell the two apart.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    void expect(char wanted) {
        if (peek() != wanted) {
            fail(at_ == text_.size() ? std::string("unexpected end of input")
                                     : std::string("expected '") + wanted + "'");
        }
        ++at_;
    }

    Json value(int depth) {
        if (depth > kMaxDepth) fail("nesting too deep");
        skip_space();
        switch (peek()) {
            case '{':
                return object(depth);
            case '[':
                return array(depth);
            case '"':
                return Json(string());
            case 't':
                return literal("true", Json(true));
            case 'f':
                return literal("false", Json(false));
            case 'n':
                return literal("null", Json(nullptr));
            default:
                break;
        }
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
        fail(at_ == text_.size() ? "unexpected end of input" : "unexpected character");
    }

    Json literal(std::string_view word, Json result) {
        // Compares just the word's own length, so `truex` is refused only when the caller meets
        // the `x`.
        if (text_.substr(at_, word.size()) != word) fail("invalid literal");
        at_ += word.size();
        return result;
    }

    Json object(int depth) {
        ++at_;
        // Members are gathered first: the value's own map copies (not moves) its members when it
        // grows, which would copy every large text read so far.
        std::vector<std::pair<std::string, Json>> members;
        skip_space();
        if (peek() == '}') {
            ++at_;
            return Json::object();
        }
        for (;;) {
            skip_space();
            // This also refuses a trailing comma, since the `}` after it isn't a member name.
            if (peek() != '"') {
                fail(at_ == text_.size() ? "unexpected end of input" : "expected a member name");
            }
            std::string key = string();
            skip_space();
            expect(':');
            // The name is on the path only while its value is read, so a duplicate found inside
            // reports it as an enclosing name.
            path_.push_back(key);
            Json member = value(depth + 1);
            path_.pop_back();
            const bool repeated =
                std::any_of(members.begin(), members.end(),
                            [&key](const auto& held) { return held.first == key; });
            // The first value stays and the later one is dropped, but only after it was parsed in
            // full, so syntax errors in it still surface.
            if (repeated) {
                note_duplicate(key);
            } else {
                members.emplace_back(std::move(key), std::move(member));
            }
            skip_space();
            if (peek() == '}') {
                ++at_;
                break;
            }
            expect(',');
        }
        Json result = Json::object();
        auto& map = result.get_ref<Json::object_t&>();
        map.reserve(members.size());
        // Repeated keys were dropped above, so each emplace inserts a new member.
        for (auto& [key, member] : members) map.emplace(std::move(key), std::move(member));
        return result;
    }

    Json array(int depth) {
        ++at_;
        Json result = Json::array();
        skip_space();
        if (peek() == ']') {
            ++at_;
            return result;
        }
        for (;;) {
            // Elements share the mark `[]` instead of an index: the duplicate in
            // `{"a":[{"b":1,"b":2}]}` has the path `a`, `[]`.
            path_.emplace_back("[]");
            result.push_back(value(depth + 1));
            path_.pop_back();
            skip_space();
            if (peek() == ']') {
                ++at_;
                return result;
            }
            expect(',');
        }
    }

    void note_duplicate(const std::string& key) {
        // The first duplicate is kept, except that one at the top level wins over a nested one.
        const bool top_level = path_.empty();
        // In `{"a":{"b":1,"b":2},"c":1,"c":2}` the key `b` is recorded first with the path `a`,
        // then `c` replaces it because its own path is empty. Later duplicates leave `c` in place.
        if (out_.duplicate && !(top_level && !out_.duplicate->path.empty())) return;
        out_.duplicate = DuplicateKey{path_, key};
    }

    // The end of the string that starts after the quote at `at_`, and whether it holds escapes.
    std::pair<std::size_t, bool> string_extent() const {
        bool escapes = false;
        for (std::size_t i = at_ + 1; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') return {i, escapes};
            if (c == '\\') {
                escapes = true;
                // Skips the escaped character, so the quote in `\"` doesn't end the string.
                ++i;
            }
        }
        return {text_.size(), escapes};
    }

    std::string string() {
        const auto [end, escapes] = string_extent();
        if (end == text_.size()) {
            // Moves on so that the error reports the place where the input ran out.
            at_ = end;
            fail("unexpected end of input in a string");
        }
        ++at_;
        std::string out;
        out.reserve(end - at_);
        while (at_ < end) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                // The common case: a run of plain characters, copied at once.
                std::size_t run = at_ + 1;
                while (run < end) {
                    const auto r = static_cast<unsigned char>(text_[run]);
                    if (r < 0x20 || r >= 0x80 || r == '\\') break;
                    ++run;
                }
                out.append(text_.data() + at_, run - at_);
                at_ = run;
            } else if (c >= 0x80) {
                const std::size_t length = utf8_sequence_length(text_, at_);
                if (length == 0 || at_ + length > end) fail("invalid UTF-8 in a string");
                out.append(text_.data() + at_, length);
                at_ += length;
            } else if (c == '\\') {
                escape(out);
            } else {
                fail("control character in a string");
            }
        }
        (void)escapes;
        ++at_;  // the closing quote
        return out;
    }

    std::uint32_t hex4() {
        // Checked once for all four digits, so the loop can read without testing the end again.
        if (at_ + 4 > text_.size()) fail("invalid \\u escape");
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4U;
            if (c >= '0' && c <= '9') {
                code |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                fail("invalid \\u escape");
            }
        }
        return code;
    }

    void escape(std::string& out) {
        // Steps over the backslash, then takes the character after it; `string_extent` has made
        // sure that both lie before the closing quote.
        ++at_;
        const char e = peek();
        ++at_;
        switch (e) {
            case '"':
                out.push_back('"');
                return;
            case '\\':
                out.push_back('\\');
                return;
            case '/':
                out.push_back('/');
                return;
            case 'b':
                out.push_back('\b');
                return;
            case 'f':
                out.push_back('\f');
                return;
            case 'n':
                out.push_back('\n');
                return;
            case 'r':
                out.push_back('\r');
                return;
            case 't':
                out.push_back('\t');
                return;
            case 'u':
                break;
            default:
                fail("invalid escape in a string");
        }
        std::uint32_t code = hex4();
        // A low half is valid only after a high half, and that case reads it below.
        if (code >= 0xDC00 && code <= 0xDFFF) fail("invalid surrogate pair");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(at_, 2) != "\\u") fail("invalid surrogate pair");
            at_ += 2;
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("invalid surrogate pair");
            // Joins the low ten bits of each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10U) + (low - 0xDC00);
        }
        append_utf8(out, code);
    }

    Json number() {
        const std::size_t start = at_;
        const bool negative = peek() == '-';
        if (negative) ++at_;
        const std::size_t int_start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        const std::size_t int_digits = at_ - int_start;
        // JSON allows no leading zeros: `0` passes, while `01` and a lone `-` fail.
        if (int_digits == 0 || (int_digits > 1 && text_[int_start] == '0')) fail("invalid number");
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            ++at_;
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            if (at_ == from) fail("invalid number");
        }
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            if (at_ == from) fail("invalid number");
        }
        const std::string lexeme(text_.substr(start, at_ - start));
        // Whole numbers stay integers where they fit. Larger ones, like those with a fraction or
        // an exponent, become doubles, so `1e2` is a double.
        if (whole) {
            std::uint64_t magnitude = 0;
            bool fits = true;
            for (std::size_t i = int_start; i < at_ && fits; ++i) {
                const auto digit = static_cast<std::uint64_t>(text_[i] - '0');
                // Tested before the multiplication, which could wrap. For 18446744073709551615 the
                // last step compares 1844674407370955161 with (max - 5) / 10, the same number, and
                // passes; a last digit of 6 lowers the bound by one and fails.
                fits = magnitude <= (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }
            if (fits && !negative) return Json(magnitude);
            const auto limit =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (fits && magnitude <= limit) {
                // 9223372036854775808 has no positive int64 form to negate, so
                // `-9223372036854775808` is mapped to the minimum directly.
                return Json(magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude));
            }
        }
        return Json(std::strtod(lexeme.c_str(), nullptr));
    }

    std::string_view text_;
    ParsedJson& out_;
    // The next unread byte; equal to the size of the text once everything is read.
    std::size_t at_ = 0;
    // Names enclosing the value being read, outermost first; empty at the top level.
    std::vector<std::string> path_;
};

}  // namespace

ParsedJson parse_request_json(std::string_view text) {
    ParsedJson parsed;
    Reader(text, parsed).parse();
    return parsed;
}

std::string duplicate_argument_error(std::string_view command, const DuplicateKey& duplicate) {
    // Names the top-level argument that holds the duplicate: for `b` repeated inside `a`, the
    // message gives `a` as the argument and `b` as the key.
    const std::string argument = duplicate.path.empty() ? duplicate.key : duplicate.path.front();
    return "invalid argument `" + argument + "` of command `" + std::string(command) +
           "`: duplicate key `" + duplicate.key + "`";
}

}  // namespace quillmoth::desktop
