/*
 * Parses the JSON of a stored sketch by hand, moving forward through the file, to get its listing
 * data without keeping the canvas content. Source supplies bytes through a refillable window;
 * MetaParser pulls them, fills the result and records the keys it meets. Those keys serve three
 * checks: duplicates, missing fields, and whether the content may be jumped over instead of
 * scanned. A value's reader leaves the source just past the value, and its caller skips the spaces
 * around it. Failures leave as exceptions, so a partly filled result is never returned.
 */
#include "quillmoth/app_data/sketch_meta_reader.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app_data/file_descriptor.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/utf8.hpp"

namespace quillmoth::app_data {
namespace {

constexpr std::size_t kChunk = 16384;
// Bounds the recursion of skip_value and skip_container, and with it the stack. A member's own
// value has depth 0, so depth 256 still passes and 257 fails.
constexpr int kMaxDepth = 256;
// Room for the closing quote and brace with the spaces and backslashes around them. A longer run
// only costs the shortcut: closes_at_end answers false and the content is scanned.
constexpr std::size_t kTailWindow = 64;
constexpr std::size_t kMaxNumberLength = 64;

[[noreturn]] void invalid_type(std::string_view key, std::string_view expected) {
    throw CommandError("invalid type for field `" + std::string(key) + "`: expected " +
                       std::string(expected));
}

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the file forward through a small window; can jump ahead without reading what it skips.
class Source {
  public:
    Source(const RegularFile& file, MetaReadStats& stats) : file_(file), stats_(stats) {}

    // Gives the byte as 0 to 255, or -1 at the end of the file. The unsigned cast keeps byte 0xFF
    // from turning into -1 and passing for the end.
    [[nodiscard]] int peek() {
        if (at_ == len_ && !refill()) return -1;
        return static_cast<unsigned char>(window_[at_]);
    }
    int next() {
        const int c = peek();
        if (c >= 0) ++at_;
        return c;
    }
    [[nodiscard]] std::uint64_t offset() const { return start_ + at_; }
    [[nodiscard]] std::uint64_t size() const { return file_.size; }
    [[noreturn]] void fail(std::string_view what) const {
        throw CommandError(std::string(what) + " at byte " + std::to_string(offset()));
    }
    // Fails with `what`, or with the end of the file when that is what was met.
    [[noreturn]] void fail_here(std::string_view what) {
        fail(peek() < 0 ? "unexpected end of file" : what);
    }
    void expect(char wanted) {
        if (peek() != static_cast<unsigned char>(wanted)) {
            fail_here(std::string("expected '") + wanted + "'");
        }
        next();
    }
    void skip_space() {
        while (is_space(peek())) ++at_;
    }
    // Moves to `position` (not before the current one) without reading what lies between.
    void jump_to(std::uint64_t position) {
        // An empty window at the new position makes the next peek refill from there. After a jump
        // to the file size that refill reads nothing and peek gives -1.
        start_ = position;
        at_ = 0;
        len_ = 0;
    }
    // Reads up to `count` bytes at `position` without moving.
    std::string read_at(std::uint64_t position, std::size_t count) {
        std::string bytes(count, '\0');
        const std::size_t got = read_into(bytes.data(), count, position);
        bytes.resize(got);
        return bytes;
    }
    // Skips the rest of a string whose opening quote was consumed, without keeping it.
    void skip_string_rest() {
        for (;;) {
            if (at_ == len_ && !refill()) fail("unexpected end of file in a string");
            const char* begin = window_.data() + at_;
            const char* const end = window_.data() + len_;
            const char* stop = begin;
            while (stop != end && *stop != '"' && *stop != '\\') ++stop;
            at_ += static_cast<std::size_t>(stop - begin);
            // No stop byte in this window: at_ now equals len_, so the next round refills.
            if (stop == end) continue;
            ++at_;
            if (*stop == '"') return;
            // Drops the escaped byte, so an escaped quote does not end the string. It goes through
            // next because the backslash may be the window's last byte.
            if (next() < 0) fail("unexpected end of file in a string");
        }
    }

  private:
    // Call only when the window is used up: start_ moves by the whole of len_, so unread bytes
    // would be lost. At the end of the file len_ becomes zero and further calls change nothing.
    bool refill() {
        start_ += len_;
        at_ = 0;
        len_ = read_into(window_.data(), window_.size(), start_);
        return len_ > 0;
    }
    std::size_t read_into(char* into, std::size_t count, std::uint64_t position) {
        if (position >= file_.size) return 0;
        // With 100 bytes left before the recorded size, a request for 16384 becomes 100.
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, file_.size - position));
        std::size_t filled = 0;
        while (filled < count) {
            const ssize_t got = ::pread(file_.fd.get(), into + filled, count - filled,
                                        static_cast<off_t>(position + filled));
            if (got < 0) {
                // A signal can interrupt the read before any data arrives; the same range is asked
                // for again.
                if (errno == EINTR) continue;
                throw_errno();
            }
            // The file is now shorter than its recorded size; the caller gets the bytes found so
            // far.
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        stats_.bytes_read += filled;
        return filled;
    }

    const RegularFile& file_;
    MetaReadStats& stats_;
    std::vector<char> window_ = std::vector<char>(kChunk);
    // Invariant: window_[at_] is the file's byte start_ + at_, and at_ never exceeds len_. When
    // those two are equal, the window is empty or used up.
    std::uint64_t start_ = 0;
    std::size_t at_ = 0;
    std::size_t len_ = 0;
};

class MetaParser {
  public:
    explicit MetaParser(Source& source) : in_(source) {}

    LocalSketchMeta parse() {
        in_.skip_space();
        in_.expect('{');
        in_.skip_space();
        if (in_.peek() == '}') {
            in_.next();
        } else {
            members();
        }
        in_.skip_space();
        if (in_.peek() >= 0) in_.fail("unexpected characters after the object");
        // Only these six are required. thumbnail and canvas_data may be absent, and unknown
        // members are parsed over and dropped.
        for (const std::string_view key :
             {"id", "title", "width", "height", "updated_at", "size_bytes"}) {
            if (seen_.count(std::string(key)) == 0) {
                throw CommandError("missing field `" + std::string(key) + "`");
            }
        }
        return meta_;
    }

  private:
    void members() {
        for (;;) {
            if (in_.peek() != '"') in_.fail_here("expected a member name");
            in_.next();
            std::string key = string_rest();
            if (!seen_.insert(key).second) throw CommandError("duplicate field `" + key + "`");
            in_.skip_space();
            in_.expect(':');
            in_.skip_space();
            if (member(key)) return;  // the object was closed while skipping the content
            in_.skip_space();
            if (in_.peek() == '}') {
                in_.next();
                return;
            }
            in_.expect(',');
            in_.skip_space();
        }
    }

    // Reads one member's value; answers true when it also consumed the end of the object.
    bool member(const std::string& key) {
        if (key == "id") {
            meta_.id = text(key);
        } else if (key == "title") {
            meta_.title = text(key);
        } else if (key == "updated_at") {
            meta_.updated_at = text(key);
        } else if (key == "width") {
            meta_.width = static_cast<std::uint32_t>(whole_number(
                key, std::numeric_limits<std::uint32_t>::max(), "an unsigned 32-bit integer"));
        } else if (key == "height") {
            meta_.height = static_cast<std::uint32_t>(whole_number(
                key, std::numeric_limits<std::uint32_t>::max(), "an unsigned 32-bit integer"));
        } else if (key == "size_bytes") {
            meta_.size_bytes = whole_number(key, std::numeric_limits<std::uint64_t>::max(),
                                            "an unsigned 64-bit integer");
        } else if (key == "thumbnail") {
            if (!null_literal()) meta_.thumbnail = text_or_null(key);
        } else if (key == "canvas_data") {
            if (null_literal()) return false;
            if (in_.peek() != '"') invalid_type(key, "a string or null");
            in_.next();
            return skip_content();
        } else {
            skip_value(0);
        }
        return false;
    }

    // The content is the last member in files this program writes: when nothing the listing
    // needs can follow it, the file's end must close the string and the object, and the bytes
    // between are never read.
    bool skip_content() {
        // Includes thumbnail, although parse does not require it: if it has not been seen yet it
        // may follow the content, and a jump would lose it.
        static constexpr std::size_t kMetaMembers = 7;
        std::size_t known = 0;
        for (const char* key :
             {"id", "title", "width", "height", "updated_at", "size_bytes", "thumbnail"}) {
            known += seen_.count(key);
        }
        if (known == kMetaMembers && closes_at_end()) return true;
        in_.skip_string_rest();
        return false;
    }

    bool closes_at_end() {
        const std::uint64_t from = in_.offset();
        const std::uint64_t size = in_.size();
        if (size <= from) return false;
        // The subtraction cannot wrap: seven keys were read before this, and their names, quotes
        // and colons alone take 68 bytes. Taking the later start keeps the window from reaching
        // back before the content, where an earlier quote could pass for the closing one.
        const std::uint64_t window_start = std::max<std::uint64_t>(from, size - kTailWindow);
        const std::string tail =
            in_.read_at(window_start, static_cast<std::size_t>(size - window_start));
        // Walks backward; i counts the tail bytes not yet examined. For empty content the tail is
        // just the quote and the brace, and i ends at zero.
        std::size_t i = tail.size();
        while (i > 0 && is_space(tail[i - 1])) --i;
        if (i == 0 || tail[i - 1] != '}') return false;
        --i;
        while (i > 0 && is_space(tail[i - 1])) --i;
        if (i == 0 || tail[i - 1] != '"') return false;
        --i;
        // The quote closes the string only when an even number of backslashes precedes it.
        std::size_t backslashes = 0;
        while (i > 0 && tail[i - 1] == '\\') {
            ++backslashes;
            --i;
        }
        if (i == 0 && window_start > from) return false;  // the run may go on before the window
        if (backslashes % 2 != 0) return false;
        in_.jump_to(size);
        return true;
    }

    bool null_literal() {
        // Commits on the letter n, since no other JSON value starts with it; a misspelling then
        // fails as an invalid literal, not as a wrong type.
        if (in_.peek() != 'n') return false;
        literal("null");
        return true;
    }

    void literal(std::string_view word) {
        for (const char c : word) {
            if (in_.next() != static_cast<unsigned char>(c)) in_.fail("invalid literal");
        }
    }

    std::string text(std::string_view key) {
        if (in_.peek() != '"') invalid_type(key, "a string");
        in_.next();
        return string_rest();
    }

    std::optional<std::string> text_or_null(std::string_view key) {
        if (in_.peek() != '"') invalid_type(key, "a string or null");
        in_.next();
        return string_rest();
    }

    // Takes four bits per digit, highest first: 00e9 gives 0xE9. The end of the file reads as -1,
    // fits no range and fails like a bad digit.
    std::uint32_t hex4() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = in_.next();
            value <<= 4U;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                in_.fail("invalid \\u escape");
            }
        }
        return value;
    }

    std::uint32_t escaped_code_point() {
        const std::uint32_t first = hex4();
        // A low half may not come first, and a high half must be followed at once by an escaped
        // low half.
        if (first >= 0xDC00 && first <= 0xDFFF) in_.fail("invalid surrogate pair");
        if (first < 0xD800 || first > 0xDBFF) return first;
        if (in_.next() != '\\' || in_.next() != 'u') in_.fail("invalid surrogate pair");
        const std::uint32_t second = hex4();
        if (second < 0xDC00 || second > 0xDFFF) in_.fail("invalid surrogate pair");
        return 0x10000 + ((first - 0xD800) << 10U) + (second - 0xDC00);
    }

    // The rest of a string whose opening quote was consumed.
    std::string string_rest() {
        std::string out;
        for (;;) {
            const int c = in_.next();
            if (c < 0) in_.fail("unexpected end of file in a string");
            if (c == '"') {
                // Checked once on the whole decoded string, because a character's bytes arrive one
                // by one and can only be judged together.
                if (!is_valid_utf8(out)) in_.fail("invalid UTF-8 in a string");
                return out;
            }
            if (c < 0x20) in_.fail("control character in a string");
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            const int e = in_.next();
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    append_utf8(out, escaped_code_point());
                    break;
                default:
                    in_.fail("invalid escape in a string");
            }
        }
    }

    // A number lexeme by the JSON grammar.
    std::string number_text() {
        std::string lexeme;
        // Stops after 65 characters to bound the lexeme. If the number goes on, the rest fails
        // later, where a comma or closing bracket is due.
        while (lexeme.size() <= kMaxNumberLength) {
            const int c = in_.peek();
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                  c == 'E')) {
                break;
            }
            lexeme.push_back(static_cast<char>(in_.next()));
        }
        std::size_t i = 0;
        const auto digits = [&] {
            const std::size_t begin = i;
            while (i < lexeme.size() && lexeme[i] >= '0' && lexeme[i] <= '9') ++i;
            return i - begin;
        };
        if (i < lexeme.size() && lexeme[i] == '-') ++i;
        const std::size_t int_start = i;
        const std::size_t int_digits = digits();
        // A leading zero is legal only on its own: 0 and 0.5 pass, 012 does not.
        bool valid = int_digits > 0 && (int_digits == 1 || lexeme[int_start] != '0');
        if (valid && i < lexeme.size() && lexeme[i] == '.') {
            ++i;
            valid = digits() > 0;
        }
        if (valid && i < lexeme.size() && (lexeme[i] == 'e' || lexeme[i] == 'E')) {
            ++i;
            if (i < lexeme.size() && (lexeme[i] == '+' || lexeme[i] == '-')) ++i;
            valid = digits() > 0;
        }
        // Characters left over, as in 1-2 or 1.2.3, mean the lexeme is not one number.
        if (!valid || i != lexeme.size()) in_.fail("invalid number");
        return lexeme;
    }

    std::uint64_t whole_number(std::string_view key, std::uint64_t max, std::string_view expected) {
        const int c = in_.peek();
        if (!((c >= '0' && c <= '9') || c == '-')) invalid_type(key, expected);
        const std::string lexeme = number_text();
        // The form counts, not the value: 1.0 and 1e3 are refused too.
        if (lexeme.find_first_of(".eE") != std::string::npos) invalid_type(key, expected);
        const bool negative = lexeme.front() == '-';
        std::uint64_t value = 0;
        for (const char digit : std::string_view(lexeme).substr(negative ? 1 : 0)) {
            const auto d = static_cast<std::uint64_t>(digit - '0');
            // Tests before multiplying, so value never wraps. At 1844674407370955161 a next digit
            // of 5 gives exactly the 64-bit maximum and passes, while for 6 the limit drops to
            // 1844674407370955160 and the number is refused.
            if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                invalid_type(key, expected);
            }
            value = value * 10 + d;
        }
        // -0 is accepted as zero; other negative numbers are refused.
        if ((negative && value != 0) || value > max) invalid_type(key, expected);
        return value;
    }

    void skip_value(int depth) {
        if (depth > kMaxDepth) in_.fail("nesting too deep");
        const int c = in_.peek();
        if (c == '"') {
            in_.next();
            in_.skip_string_rest();
        } else if (c == '{' || c == '[') {
            skip_container(depth, c == '{' ? '}' : ']');
        } else if (c == 't') {
            literal("true");
        } else if (c == 'f') {
            literal("false");
        } else if (c == 'n') {
            literal("null");
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            (void)number_text();
        } else {
            in_.fail(c < 0 ? "unexpected end of file" : "unexpected character");
        }
    }

    // Serves both kinds of container, told apart by the closing character; an object adds a key
    // and a colon before each value. Keys are skipped, not recorded, so the duplicate rule covers
    // only the outermost object.
    void skip_container(int depth, char close) {
        in_.next();
        in_.skip_space();
        if (in_.peek() == close) {
            in_.next();
            return;
        }
        for (;;) {
            if (close == '}') {
                in_.expect('"');
                in_.skip_string_rest();
                in_.skip_space();
                in_.expect(':');
                in_.skip_space();
            }
            skip_value(depth + 1);
            in_.skip_space();
            if (in_.peek() == close) {
                in_.next();
                return;
            }
            in_.expect(',');
            in_.skip_space();
        }
    }

    Source& in_;
    LocalSketchMeta meta_;
    std::set<std::string> seen_;
};

}  // namespace

LocalSketchMeta read_local_sketch_meta(const std::filesystem::path& path, std::uint64_t max_bytes,
                                       MetaReadStats* stats) {
    const RegularFile file = open_regular_file(path, max_bytes);
    MetaReadStats local;
    // Source keeps references to the file and the stats, so both must be declared before it and
    // outlive the parse. Byte counts are added to the caller's stats without a reset, and they
    // include the tail read.
    Source source(file, stats != nullptr ? *stats : local);
    return MetaParser(source).parse();
}

}  // namespace quillmoth::app_data
