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

    bool run() {
        bool final = false;
        while (!final) {
            final = bits_.bits(1) == 1;
            const std::uint32_t type = bits_.bits(2);
            bool ok = false;
            if (type == 0) {
                ok = stored();
            } else if (type == 1) {
                ok = fixed_tables() && codes();
            } else if (type == 2) {
                ok = dynamic_tables() && codes();
            }
            if (!ok || bits_.overrun()) return false;
        }
        return true;
    }
    std::size_t written() const { return pos_; }
    BitReader& reader() { return bits_; }

  private:
    bool stored() {
        bits_.align();
        const std::uint32_t len = bits_.bits(16);
        const std::uint32_t nlen = bits_.bits(16);
        if ((len ^ 0xffff) != nlen || pos_ + len > out_.size()) return false;
        if (!bits_.copy_bytes(out_.data() + pos_, len)) return false;
        pos_ += len;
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

    bool codes() {
        // The bit reader lives in registers while symbols are decoded.
        BitReader in = bits_;
        const bool ok = decode_symbols(in);
        bits_ = in;
        return ok;
    }

    bool decode_symbols(BitReader& bits) {
        std::uint8_t* out = out_.data();
        const std::size_t size = out_.size();
        for (;;) {
            const int sym = lit_.decode(bits);
            if (sym < 0) return false;
            if (sym < 256) {
                if (pos_ >= size) return false;
                out[pos_++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            if (sym == 256) return true;
            const int lc = sym - 257;
            if (lc >= 29) return false;
            const std::size_t len = kLengthBase[static_cast<std::size_t>(lc)] +
                                    bits.bits(kLengthExtra[static_cast<std::size_t>(lc)]);
            const int dc = dist_.decode(bits);
            if (dc < 0 || dc >= 30) return false;
            const std::size_t dist = kDistanceBase[static_cast<std::size_t>(dc)] +
                                     bits.bits(kDistanceExtra[static_cast<std::size_t>(dc)]);
            if (dist > pos_ || pos_ + len > size) return false;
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
    }

    BitReader bits_;
    ByteBuffer& out_;
    std::size_t pos_ = 0;
    Huffman lit_;
    Huffman dist_;
};

}  // namespace

std::optional<ByteBuffer> zlib_decompress(std::span<const std::uint8_t> stream,
                                          std::size_t expected_size) {
    if (stream.size() < 6) return std::nullopt;
    const int cmf = stream[0];
    const int flg = stream[1];
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0) {
        return std::nullopt;
    }
    ByteBuffer out(expected_size);
    Inflater inflater(stream.subspan(2), out);
    if (!inflater.run() || inflater.written() != expected_size) return std::nullopt;
    BitReader& bits = inflater.reader();
    bits.align();
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored = (stored << 8) | bits.bits(8);
    if (bits.overrun() || stored != adler32(out)) return std::nullopt;
    return out;
}

}  // namespace quillmoth::raster::detail
