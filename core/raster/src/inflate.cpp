#include <algorithm>
#include <array>
#include <cstring>

#include "deflate.hpp"
#include "deflate_tables.hpp"

namespace quillmoth::raster::detail {
namespace {

using namespace deflate;

class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

    // Makes at least 56 bits available (zeros past the end, which `overrun` reports). The fast
    // path loads eight bytes at once; bits above the count are the next bytes, which the next
    // refill writes again at the same places.
    void refill() {
        if (pos_ + 8 <= in_.size()) {
            std::uint64_t v;
            std::memcpy(&v, in_.data() + pos_, sizeof v);
            buffer_ |= v << count_;
            const int take = (63 - count_) >> 3;
            pos_ += static_cast<std::size_t>(take);
            count_ += 8 * take;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = pos_ < in_.size() ? in_[pos_] : 0;
            if (pos_ >= in_.size()) ++past_end_;
            ++pos_;
            buffer_ |= byte << count_;
            count_ += 8;
        }
    }
    std::uint32_t peek(int n) {
        if (count_ < n) refill();
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void drop(int n) {
        buffer_ >>= n;
        count_ -= n;
    }
    int available() const { return count_; }
    // The refill of the fast path only: true when at least 56 bits are now buffered.
    bool refill_fast() {
        if (pos_ + 8 > in_.size()) return false;
        if (count_ < 56) refill();
        return true;
    }
    std::uint64_t window() const { return buffer_; }
    std::uint32_t bits(int n) {
        if (n == 0) return 0;
        const std::uint32_t v = peek(n);
        drop(n);
        return v;
    }
    void align() { drop(count_ % 8); }
    // The reader holds whole bytes after align(); hands them out first.
    bool copy_bytes(std::uint8_t* out, std::size_t n) {
        while (n > 0 && count_ >= 8) {
            *out++ = static_cast<std::uint8_t>(bits(8));
            --n;
        }
        if (n == 0) return true;
        // The buffer is empty now; drop the look-ahead bits of the bytes about to be skipped.
        buffer_ = 0;
        if (pos_ + n > in_.size()) return false;
        std::memcpy(out, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    // Bits consumed beyond the input (bits still buffered count as unread).
    bool overrun() const { return static_cast<std::int64_t>(past_end_) * 8 > count_; }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
    int past_end_ = 0;
};

// A Huffman decoder: one table lookup for codes up to kFastBits, canonical search beyond.
class Huffman {
  public:
    static constexpr int kFastBits = 10;

    bool build(std::span<const std::uint8_t> lengths) {
        count_.fill(0);
        for (const std::uint8_t l : lengths) ++count_[l];
        count_[0] = 0;
        std::int32_t left = 1;
        for (int len = 1; len <= 15; ++len) {
            left <<= 1;
            left -= count_[static_cast<std::size_t>(len)];
            if (left < 0) return false;  // over-subscribed
        }
        std::array<std::uint16_t, 16> offset{};
        for (int len = 1; len < 15; ++len) {
            offset[static_cast<std::size_t>(len + 1)] = static_cast<std::uint16_t>(
                offset[static_cast<std::size_t>(len)] + count_[static_cast<std::size_t>(len)]);
        }
        symbols_.assign(lengths.size(), 0);
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != 0) symbols_[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
        // Fast table: every kFastBits-bit pattern whose (bit-reversed) prefix is a short code.
        fast_.fill(0);
        std::uint32_t code = 0;
        std::size_t index = 0;
        for (int len = 1; len <= kFastBits; ++len) {
            for (int k = 0; k < count_[static_cast<std::size_t>(len)]; ++k, ++index, ++code) {
                std::uint32_t reversed = 0;
                for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1U) << (len - 1 - b);
                const auto entry = static_cast<std::uint16_t>((symbols_[index] << 4) | len);
                for (std::uint32_t fill = reversed; fill < (1U << kFastBits); fill += 1U << len) {
                    fast_[fill] = entry;
                }
            }
            code <<= 1;
        }
        return true;
    }

    // The table entry for the next bits: symbol << 4 | length, or 0 for a longer code.
    std::uint16_t entry(std::uint64_t window) const {
        return fast_[window & ((1U << kFastBits) - 1)];
    }

    // The next symbol, or -1 for a code that does not exist.
    int decode(BitReader& in) const {
        const std::uint16_t entry = fast_[in.peek(kFastBits)];
        if (entry != 0) {
            in.drop(entry & 15);
            return entry >> 4;
        }
        // Canonical decoding, one bit at a time (puff's method).
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= 15; ++len) {
            code |= static_cast<int>(in.bits(1));
            const int count = count_[static_cast<std::size_t>(len)];
            if (code - count < first)
                return symbols_[static_cast<std::size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }

  private:
    std::array<std::int16_t, 16> count_{};
    std::vector<std::uint16_t> symbols_;
    std::array<std::uint16_t, 1 << kFastBits> fast_{};
};

class Inflater {
  public:
    Inflater(std::span<const std::uint8_t> in, ByteBuffer& out) : bits_(in), out_(out) {}

    // Produces output until at least `limit` bytes stand in the buffer (a match may run up to
    // 258 bytes further; the caller leaves room) or the stream's last block ends. False when the
    // stream is damaged.
    bool produce(std::size_t limit) {
        while (pos_ < limit && phase_ != Phase::done) {
            if (phase_ == Phase::header && !block_header()) return false;
            if (phase_ == Phase::stored && !stored(limit)) return false;
            if (phase_ == Phase::codes) {
                const Outcome o = codes(limit);
                if (o == Outcome::damaged) return false;
                if (o == Outcome::block_end) end_block();
            }
            if (bits_.overrun()) return false;
        }
        return true;
    }
    bool ended() const { return phase_ == Phase::done; }
    std::size_t written() const { return pos_; }
    // Forgets the first `count` bytes of the buffer (the caller moved the rest to its front).
    void slide(std::size_t count) { pos_ -= count; }
    BitReader& reader() { return bits_; }

  private:
    enum class Phase { header, stored, codes, done };
    enum class Outcome { block_end, limit, damaged };

    bool block_header() {
        final_ = bits_.bits(1) == 1;
        const std::uint32_t type = bits_.bits(2);
        if (type == 0) {
            bits_.align();
            const std::uint32_t len = bits_.bits(16);
            const std::uint32_t nlen = bits_.bits(16);
            if ((len ^ 0xffff) != nlen) return false;
            stored_left_ = len;
            phase_ = Phase::stored;
            return true;
        }
        if (type == 1 && fixed_tables()) {
            phase_ = Phase::codes;
            return true;
        }
        if (type == 2 && dynamic_tables()) {
            phase_ = Phase::codes;
            return true;
        }
        return false;
    }

    void end_block() { phase_ = final_ ? Phase::done : Phase::header; }

    bool stored(std::size_t limit) {
        const std::size_t n = std::min<std::size_t>(stored_left_, limit - pos_);
        if (pos_ + n > out_.size() || !bits_.copy_bytes(out_.data() + pos_, n)) return false;
        pos_ += n;
        stored_left_ -= static_cast<std::uint32_t>(n);
        if (stored_left_ == 0) end_block();
        return true;
    }

    bool fixed_tables() {
        std::array<std::uint8_t, 288> lit{};
        std::fill(lit.begin(), lit.begin() + 144, 8);
        std::fill(lit.begin() + 144, lit.begin() + 256, 9);
        std::fill(lit.begin() + 256, lit.begin() + 280, 7);
        std::fill(lit.begin() + 280, lit.end(), 8);
        std::array<std::uint8_t, 30> dist{};
        dist.fill(5);
        return lit_.build(lit) && dist_.build(dist);
    }

    bool dynamic_tables() {
        const int hlit = static_cast<int>(bits_.bits(5)) + 257;
        const int hdist = static_cast<int>(bits_.bits(5)) + 1;
        const int hclen = static_cast<int>(bits_.bits(4)) + 4;
        if (hlit > 286 || hdist > 30) return false;
        std::array<std::uint8_t, 19> cl{};
        for (int i = 0; i < hclen; ++i)
            cl[kCodeLengthOrder[static_cast<std::size_t>(i)]] =
                static_cast<std::uint8_t>(bits_.bits(3));
        Huffman cl_code;
        if (!cl_code.build(cl)) return false;
        std::array<std::uint8_t, 316> lengths{};
        int n = 0;
        while (n < hlit + hdist) {
            const int sym = cl_code.decode(bits_);
            if (sym < 0) return false;
            if (sym < 16) {
                lengths[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(sym);
                continue;
            }
            int repeat = 0;
            std::uint8_t value = 0;
            if (sym == 16) {
                if (n == 0) return false;
                value = lengths[static_cast<std::size_t>(n - 1)];
                repeat = 3 + static_cast<int>(bits_.bits(2));
            } else if (sym == 17) {
                repeat = 3 + static_cast<int>(bits_.bits(3));
            } else {
                repeat = 11 + static_cast<int>(bits_.bits(7));
            }
            if (n + repeat > hlit + hdist) return false;
            while (repeat-- > 0) lengths[static_cast<std::size_t>(n++)] = value;
        }
        if (lengths[256] == 0) return false;
        return lit_.build({lengths.data(), static_cast<std::size_t>(hlit)}) &&
               dist_.build({lengths.data() + hlit, static_cast<std::size_t>(hdist)});
    }

    Outcome codes(std::size_t limit) {
        // The bit reader lives in registers while symbols are decoded.
        BitReader in = bits_;
        const Outcome o = decode_symbols(in, limit);
        bits_ = in;
        return o;
    }

    Outcome decode_symbols(BitReader& bits, std::size_t limit) {
        std::uint8_t* out = out_.data();
        const std::size_t size = out_.size();
        while (pos_ < limit) {
            // Runs of literals (most of noisy images) straight from the table: five codes of at
            // most ten bits fit the 56 buffered bits.
            if (bits.refill_fast()) {
                for (int k = 0; k < 5; ++k) {
                    const std::uint16_t e = lit_.entry(bits.window());
                    if (e == 0 || (e >> 4) >= 256 || pos_ >= size) break;
                    out[pos_++] = static_cast<std::uint8_t>(e >> 4);
                    bits.drop(e & 15);
                }
            }
            const int sym = lit_.decode(bits);
            if (sym < 0) return Outcome::damaged;
            if (sym < 256) {
                if (pos_ >= size) return Outcome::damaged;
                out[pos_++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            if (sym == 256) return Outcome::block_end;
            const int lc = sym - 257;
            if (lc >= 29) return Outcome::damaged;
            const std::size_t len = kLengthBase[static_cast<std::size_t>(lc)] +
                                    bits.bits(kLengthExtra[static_cast<std::size_t>(lc)]);
            const int dc = dist_.decode(bits);
            if (dc < 0 || dc >= 30) return Outcome::damaged;
            const std::size_t dist = kDistanceBase[static_cast<std::size_t>(dc)] +
                                     bits.bits(kDistanceExtra[static_cast<std::size_t>(dc)]);
            if (dist > pos_ || pos_ + len > size) return Outcome::damaged;
            std::uint8_t* dst = out + pos_;
            const std::uint8_t* src = dst - dist;
            if (dist == 1) {
                std::memset(dst, *src, len);
            } else if (pos_ + len + 8 <= size) {
                // Eight bytes at a time from a source at least eight bytes back: for short
                // distances, first lay down enough of the repeating pattern byte by byte (any
                // multiple of the distance repeats it too).
                std::size_t k = 0;
                std::size_t back = dist;
                if (dist < 8) {
                    for (; k < 8 && k < len; ++k) dst[k] = src[k];
                    back = (8 + dist - 1) / dist * dist;
                }
                for (; k < len; k += 8) std::memcpy(dst + k, dst + k - back, 8);
            } else {
                for (std::size_t k = 0; k < len; ++k) dst[k] = src[k];
            }
            pos_ += len;
        }
        return Outcome::limit;
    }

    BitReader bits_;
    ByteBuffer& out_;
    std::size_t pos_ = 0;
    Phase phase_ = Phase::header;
    bool final_ = false;
    std::uint32_t stored_left_ = 0;
    Huffman lit_;
    Huffman dist_;
};

bool valid_zlib_header(std::span<const std::uint8_t> stream) {
    if (stream.size() < 6) return false;
    const int cmf = stream[0];
    const int flg = stream[1];
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 &&
           (flg & 0x20) == 0;
}

// Room a match or an eight-byte copy may need beyond the requested output.
constexpr std::size_t kSlack = 258 + 16;
constexpr std::size_t kHistory = 32768;

}  // namespace

struct InflateStream::State {
    explicit State(std::span<const std::uint8_t> stream)
        : inflater(stream.size() >= 2 ? stream.subspan(2) : stream.subspan(0, 0), window) {}
    ByteBuffer window;
    Inflater inflater;
    std::size_t read = 0;
    std::uint32_t adler = 1;
    bool failed = false;
};

InflateStream::InflateStream(std::span<const std::uint8_t> stream, std::size_t chunk)
    : state_(std::make_unique<State>(stream)), chunk_(std::max<std::size_t>(chunk, 4096)) {
    state_->failed = !valid_zlib_header(stream);
}

InflateStream::~InflateStream() = default;

std::span<std::uint8_t> InflateStream::read(std::size_t n) {
    State& s = *state_;
    if (s.failed) return {};
    std::size_t available = s.inflater.written() - s.read;
    if (available < n) {
        // Keep the window's history and what is unread; make room for the request and a chunk.
        const std::size_t written = s.inflater.written();
        const std::size_t keep_from = std::min(s.read, written > kHistory ? written - kHistory : 0);
        if (keep_from > 0) {
            std::memmove(s.window.data(), s.window.data() + keep_from, written - keep_from);
            s.inflater.slide(keep_from);
            s.read -= keep_from;
        }
        const std::size_t target = s.read + std::max(n, chunk_);
        if (s.window.size() < target + kSlack) s.window.resize(target + kSlack);
        if (!s.inflater.produce(target)) {
            s.failed = true;
            return {};
        }
        available = s.inflater.written() - s.read;
        if (available < n) {
            s.failed = true;
            return {};
        }
    }
    const std::span<std::uint8_t> out(s.window.data() + s.read, n);
    s.read += n;
    s.adler = adler32(out, s.adler);
    return out;
}

bool InflateStream::finish() {
    State& s = *state_;
    if (s.failed) return false;
    if (!s.inflater.ended()) {
        // Any further output means the stream holds more than was read.
        if (s.window.size() < s.inflater.written() + 1 + kSlack)
            s.window.resize(s.inflater.written() + 1 + kSlack);
        if (!s.inflater.produce(s.inflater.written() + 1) || !s.inflater.ended()) return false;
    }
    if (s.inflater.written() != s.read) return false;
    BitReader& bits = s.inflater.reader();
    bits.align();
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored = (stored << 8) | bits.bits(8);
    return !bits.overrun() && stored == s.adler;
}

std::optional<ByteBuffer> zlib_decompress(std::span<const std::uint8_t> stream,
                                          std::size_t expected_size) {
    InflateStream inflate(stream, expected_size);
    const auto bytes = inflate.read(expected_size);
    if (bytes.size() != expected_size) return std::nullopt;
    // Copied before finish(), which may move the window.
    ByteBuffer out(expected_size);
    std::memcpy(out.data(), bytes.data(), expected_size);
    if (!inflate.finish()) return std::nullopt;
    return out;
}

}  // namespace quillmoth::raster::detail
