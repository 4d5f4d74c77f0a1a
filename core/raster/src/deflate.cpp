/*
 * Compresses a byte span into a zlib stream in one pass. zlib_compress looks up earlier positions
 * in a hash table, collects literals and back-references as symbols, and hands each batch, with
 * the input bytes it stands for, to BlockWriter. That counts frequencies, builds length-limited
 * Huffman codes, and writes either a dynamic block or stored bytes, depending on the computed
 * sizes. All block output goes through BitWriter, which keeps the output vector longer than its
 * valid content until finish() trims it, so the checksum may be appended only after that.
 */
#include "deflate.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "deflate_tables.hpp"

namespace quillmoth::raster::detail {
namespace {

using namespace deflate;

constexpr int kWindow = 32768;
constexpr int kHashBits = 16;
constexpr int kMinMatch = 4;  // one 32-bit probe decides a match
constexpr int kMaxMatch = 258;
constexpr std::size_t kBlockSymbols = 1 << 16;

struct LengthCodes {
    std::array<std::uint8_t, 259> code{};  // length 3..258 -> index into kLengthBase
};

// Inverts the table of base lengths: each code owns the lengths from its base up to the one before
// the next base. Code 28 stands for 258 alone and has no successor, so its end is given
// explicitly.
constexpr LengthCodes make_length_codes() {
    LengthCodes t{};
    for (int c = 0; c < 29; ++c) {
        const int last = c == 28 ? 258 : kLengthBase[c + 1] - 1;
        for (int len = kLengthBase[c]; len <= last && len <= 258; ++len) {
            t.code[len] = static_cast<std::uint8_t>(c);
        }
    }
    t.code[258] = 28;
    return t;
}

constexpr auto kLengthCodes = make_length_codes();

struct DistanceCodes {
    std::array<std::uint8_t, 512> small{};  // d − 1 < 256, and (d − 1) >> 7 above
};

// The first half answers distances up to 256 directly. Beyond that, code ranges start on multiples
// of 128 plus one, so all distances in a step of 128 share a code and testing the first of them is
// enough. Distance 300 gives 299 >> 7 = 2 and reads entry 258, which was computed for distance
// 257.
constexpr DistanceCodes make_distance_codes() {
    DistanceCodes t{};
    for (int d = 1; d <= 256; ++d) {
        int c = 0;
        while (c < 29 && kDistanceBase[c + 1] <= d) ++c;
        t.small[d - 1] = static_cast<std::uint8_t>(c);
    }
    for (int i = 2; i < 256; ++i) {
        const int d = (i << 7) + 1;
        int c = 0;
        while (c < 29 && kDistanceBase[c + 1] <= d) ++c;
        t.small[256 + i] = static_cast<std::uint8_t>(c);
    }
    return t;
}

constexpr auto kDistanceCodes = make_distance_codes();

// Expects 1 to 32768; the largest gives 32767 >> 7 = 255, the last entry of the table.
int fast_distance_code(int d) {
    return d <= 256 ? kDistanceCodes.small[d - 1] : kDistanceCodes.small[256 + ((d - 1) >> 7)];
}

// Writes bits least significant first into a byte vector, growing it in large steps; callers
// reserve room for what they are about to write.
class BitWriter {
  public:
    // Writing starts behind what the vector already holds, so the stream header stays in place.
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), pos_(out.size()) {}
    void reserve(std::size_t bytes) {
        // The 8 spare bytes leave room for the four-byte store in put() and for the bits that
        // align() flushes, neither of which checks the vector's size.
        if (pos_ + bytes + 8 > out_.size())
            out_.resize(std::max(pos_ + bytes + 8, out_.size() * 3 / 2));
    }
    // Fewer than 32 bits are pending between calls, so up to 32 new ones fit the 64-bit buffer.
    // `bits` must have nothing set above `count`, or it would corrupt the values that follow.
    void put(std::uint32_t bits, int count) {
        buffer_ |= static_cast<std::uint64_t>(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const auto word = static_cast<std::uint32_t>(buffer_);
            const std::uint8_t b[4] = {
                static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
            std::memcpy(out_.data() + pos_, b, 4);
            pos_ += 4;
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Pads the last byte with zero bits: 11 pending bits become two bytes, the second with 5 bits
    // of padding.
    void align() {
        while (filled_ > 0) {
            out_[pos_++] = static_cast<std::uint8_t>(buffer_);
            buffer_ >>= 8;
            filled_ = filled_ > 8 ? filled_ - 8 : 0;
        }
        buffer_ = 0;
    }
    // Raw bytes at a byte boundary.
    void append(std::span<const std::uint8_t> bytes) {
        // The copy goes around the bit buffer, so align() has to come first; pending bits would
        // otherwise land behind these bytes.
        reserve(bytes.size());
        std::memcpy(out_.data() + pos_, bytes.data(), bytes.size());
        pos_ += bytes.size();
    }
    // Trims the vector to what was written.
    void finish() {
        align();
        out_.resize(pos_);
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::size_t pos_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// Code lengths of a Huffman code for the frequencies, no longer than `limit`, complete (as
// decoders demand) whenever at least two symbols occur.
std::vector<std::uint8_t> huffman_lengths(std::span<const std::uint32_t> freq, int limit) {
    const std::size_t n = freq.size();
    std::vector<std::uint8_t> lengths(n, 0);
    std::vector<int> leaves;
    for (std::size_t i = 0; i < n; ++i) {
        if (freq[i] > 0) leaves.push_back(static_cast<int>(i));
    }
    if (leaves.empty()) return lengths;
    if (leaves.size() == 1) {
        lengths[static_cast<std::size_t>(leaves[0])] = 1;
        return lengths;
    }
    // Ascending weight is what lets the two-queue merge work without a heap; the tie on the index
    // makes the order, and so the output, deterministic.
    std::sort(leaves.begin(), leaves.end(), [&](int a, int b) {
        return freq[static_cast<std::size_t>(a)] != freq[static_cast<std::size_t>(b)]
                   ? freq[static_cast<std::size_t>(a)] < freq[static_cast<std::size_t>(b)]
                   : a < b;
    });
    // Two-queue construction: leaves (sorted) and internal nodes (created in order of weight).
    const std::size_t m = leaves.size();
    std::vector<std::uint64_t> weight(2 * m);
    std::vector<int> parent(2 * m, -1);
    for (std::size_t i = 0; i < m; ++i) weight[i] = freq[static_cast<std::size_t>(leaves[i])];
    std::size_t leaf = 0;
    std::size_t inner = m;
    std::size_t next = m;
    // Returns the lighter front of the two queues and advances it. New internal nodes never weigh
    // less than earlier ones, so both queues stay sorted by themselves.
    const auto take = [&]() {
        if (leaf < m && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    // m leaves need m - 1 merges, which puts the root at 2m - 2. Weights 1, 1, 2 merge to 2 and
    // then 4, giving depths 2, 2, 1.
    while (next < 2 * m - 1) {
        const std::size_t a = take();
        const std::size_t b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<int>(next);
        ++next;
    }
    std::vector<int> depth(2 * m, 0);
    // A parent has a higher index than its children, so walking down from just below the root
    // finds each parent's depth already set.
    for (std::size_t i = 2 * m - 2; i-- > 0;)
        depth[i] = depth[static_cast<std::size_t>(parent[i])] + 1;
    // Limit the lengths, then restore the Kraft sum to exactly 2^limit.
    std::vector<int> len(m);
    for (std::size_t i = 0; i < m; ++i) len[i] = std::min(depth[i], limit);
    // A code of length l takes up 2^(limit - l) of the 2^limit available slots, which keeps the
    // Kraft sum in exact integers.
    const auto unit = [&](int l) { return std::int64_t{1} << (limit - l); };
    std::int64_t kraft = 0;
    for (const int l : len) kraft += unit(l);
    const std::int64_t full = std::int64_t{1} << limit;
    while (kraft > full) {
        // Lengthen the least frequent code that can still grow.
        for (std::size_t i = 0; i < m; ++i) {
            if (len[i] < limit) {
                // Going from l to l + 1 halves the code's share, so the sum falls by the new,
                // smaller unit.
                kraft -= unit(len[i] + 1);
                ++len[i];
                break;
            }
        }
    }
    for (std::size_t i = m; i-- > 0 && kraft < full;) {
        // Shorten the most frequent codes while room remains.
        while (len[i] > 1 && kraft + unit(len[i]) <= full) {
            // Going from l to l - 1 doubles the share, so the sum grows by the old unit.
            kraft += unit(len[i]);
            --len[i];
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        lengths[static_cast<std::size_t>(leaves[i])] = static_cast<std::uint8_t>(len[i]);
    }
    return lengths;
}

// Canonical codes, bit-reversed for the least-significant-bit-first writer.
std::vector<std::uint16_t> canonical_codes(std::span<const std::uint8_t> lengths) {
    std::array<std::uint16_t, 16> count{};
    for (const std::uint8_t l : lengths) ++count[l];
    // Unused symbols have length 0 and must not take up code space.
    count[0] = 0;
    std::array<std::uint16_t, 16> next{};
    std::uint16_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        // The first code of each length follows the last one of the shorter length, with a zero
        // appended. Lengths 2, 2, 1 give codes 10, 11 and 0 in binary; the writer gets the first
        // as 01.
        code = static_cast<std::uint16_t>((code + count[static_cast<std::size_t>(bits - 1)]) << 1);
        next[static_cast<std::size_t>(bits)] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int l = lengths[i];
        if (l == 0) continue;
        std::uint16_t c = next[static_cast<std::size_t>(l)]++;
        std::uint16_t reversed = 0;
        for (int b = 0; b < l; ++b) {
            reversed = static_cast<std::uint16_t>((reversed << 1) | (c & 1));
            c = static_cast<std::uint16_t>(c >> 1);
        }
        codes[i] = reversed;
    }
    return codes;
}

// Tests whether the lengths fill the code space exactly, in units of 2^-15, so no length may
// exceed 15. With fewer than two used symbols the sum is not tested.
bool complete(std::span<const std::uint8_t> lengths) {
    std::int64_t kraft = 0;
    int used = 0;
    for (const std::uint8_t l : lengths) {
        if (l == 0) continue;
        ++used;
        kraft += std::int64_t{1} << (15 - l);
    }
    return used < 2 || kraft == (std::int64_t{1} << 15);
}

// Symbols of a block: a literal byte, or a match as length << 16 | distance.
using Symbol = std::uint32_t;
constexpr Symbol literal(std::uint8_t b) {
    return b;
}
// Matches are at least 4 long, so the value is at least 4 << 16 = 262144 and cannot be mistaken
// for a literal below 256. The largest distance, 32768, still fits the low 16 bits.
constexpr Symbol match(int length, int distance) {
    return (static_cast<Symbol>(length) << 16) | static_cast<Symbol>(distance);
}

class BlockWriter {
  public:
    explicit BlockWriter(std::vector<std::uint8_t>& out) : bits_(out) {}

    // `symbols` and `input` must describe the same bytes, because either one may end up in the
    // stream. The first pass over the symbols only counts; nothing is written until the cheaper
    // form is known.
    void write(std::span<const Symbol> symbols, std::span<const std::uint8_t> input, bool final) {
        std::array<std::uint32_t, 286> lit_freq{};
        std::array<std::uint32_t, 30> dist_freq{};
        std::uint64_t extra_bits = 0;
        for (const Symbol s : symbols) {
            if (s < 256) {
                ++lit_freq[s];
                continue;
            }
            const int len = static_cast<int>(s >> 16);
            const int dist = static_cast<int>(s & 0xffff);
            const int lc = kLengthCodes.code[static_cast<std::size_t>(len)];
            const int dc = fast_distance_code(dist);
            ++lit_freq[static_cast<std::size_t>(257 + lc)];
            ++dist_freq[static_cast<std::size_t>(dc)];
            extra_bits += kLengthExtra[static_cast<std::size_t>(lc)] +
                          kDistanceExtra[static_cast<std::size_t>(dc)];
        }
        // The end-of-block symbol occurs once per block and needs a code although no input symbol
        // stands for it.
        lit_freq[256] = 1;
        // Decoders expect at least two codes in each tree.
        int dist_used = 0;
        for (const auto f : dist_freq) dist_used += f > 0 ? 1 : 0;
        if (dist_used < 2) {
            dist_freq[0] = std::max(dist_freq[0], 1U);
            dist_freq[1] = std::max(dist_freq[1], 1U);
        }
        int lit_used = 0;
        for (const auto f : lit_freq) lit_used += f > 0 ? 1 : 0;
        if (lit_used < 2) lit_freq[0] = std::max(lit_freq[0], 1U);

        const auto lit_len = huffman_lengths(lit_freq, 15);
        const auto dist_len = huffman_lengths(dist_freq, 15);
        // The header's size depends on the code lengths, so it is built before the comparison and
        // reused for writing.
        Header header = make_header(lit_len, dist_len);
        std::uint64_t dynamic_bits = 3 + header.bits + extra_bits;
        for (std::size_t i = 0; i < lit_freq.size(); ++i)
            dynamic_bits += std::uint64_t{lit_freq[i]} * lit_len[i];
        for (std::size_t i = 0; i < dist_freq.size(); ++i)
            dynamic_bits += std::uint64_t{dist_freq[i]} * dist_len[i];
        // Each stored chunk costs 5 bytes of header, plus up to 7 bits to reach a byte boundary.
        // For 100000 bytes that is two chunks: (100000 + 10) * 8 + 7 = 800087 bits.
        const std::uint64_t stored_bits = (input.size() + 5 * (input.size() / 65535 + 1)) * 8 + 7;
        if (stored_bits < dynamic_bits || !complete(lit_len) || !complete(dist_len) ||
            !complete(header.cl_len)) {
            write_stored(input, final);
            return;
        }
        // Reserves for the whole block at once, since write_dynamic puts its bits without
        // reserving again.
        bits_.reserve(static_cast<std::size_t>(dynamic_bits / 8) + 64);
        write_dynamic(symbols, lit_len, dist_len, header, final);
    }

    void finish() { bits_.finish(); }

  private:
    struct Header {
        std::vector<std::uint8_t> cl_len;
        std::vector<std::uint16_t> cl_symbols;  // code-length symbols, extra value in the high byte
        int hlit = 0;
        int hdist = 0;
        int hclen = 0;
        std::uint64_t bits = 0;
    };

    // Run-length codes the two length tables and sizes the result. Trailing zero lengths are cut,
    // but the format's minimum of 257 literal/length codes and one distance code stays.
    static Header make_header(std::span<const std::uint8_t> lit_len,
                              std::span<const std::uint8_t> dist_len) {
        Header h;
        h.hlit = 286;
        while (h.hlit > 257 && lit_len[static_cast<std::size_t>(h.hlit - 1)] == 0) --h.hlit;
        h.hdist = 30;
        while (h.hdist > 1 && dist_len[static_cast<std::size_t>(h.hdist - 1)] == 0) --h.hdist;
        // The two tables form one sequence, so a run may cross from literal lengths into distance
        // lengths.
        std::vector<std::uint8_t> all(lit_len.begin(), lit_len.begin() + h.hlit);
        all.insert(all.end(), dist_len.begin(), dist_len.begin() + h.hdist);
        std::array<std::uint32_t, 19> freq{};
        for (std::size_t i = 0; i < all.size();) {
            const std::uint8_t v = all[i];
            std::size_t run = 1;
            while (i + run < all.size() && all[i + run] == v) ++run;
            if (v == 0 && run >= 3) {
                // 140 zeros give one symbol 18 for 138 of them, with extra 138 - 11 = 127, and
                // then two plain zeros.
                const std::size_t r = std::min<std::size_t>(run, 138);
                const auto sym = static_cast<std::uint16_t>(r <= 10 ? 17 : 18);
                const auto extra = static_cast<std::uint16_t>(r <= 10 ? r - 3 : r - 11);
                h.cl_symbols.push_back(static_cast<std::uint16_t>(sym | (extra << 8)));
                ++freq[sym];
                i += r;
            } else if (v != 0 && run >= 4) {
                h.cl_symbols.push_back(v);
                ++freq[v];
                // Symbol 16 repeats the previous length 3 to 6 times, so the value itself goes out
                // first. A run of ten 8s becomes 8, a repeat of six, and three plain 8s.
                const std::size_t r = std::min<std::size_t>(run - 1, 6);
                h.cl_symbols.push_back(static_cast<std::uint16_t>(16 | ((r - 3) << 8)));
                ++freq[16];
                i += 1 + r;
            } else {
                h.cl_symbols.push_back(v);
                ++freq[v];
                ++i;
            }
        }
        // Code-length codes are sent in 3 bits each, hence the limit of 7.
        h.cl_len = huffman_lengths(freq, 7);
        h.hclen = 19;
        while (h.hclen > 4 &&
               h.cl_len[kCodeLengthOrder[static_cast<std::size_t>(h.hclen - 1)]] == 0)
            --h.hclen;
        h.bits = 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(h.hclen);
        for (const std::uint16_t s : h.cl_symbols) {
            const int sym = s & 0xff;
            h.bits += h.cl_len[static_cast<std::size_t>(sym)] + (sym == 16   ? 2
                                                                 : sym == 17 ? 3
                                                                 : sym == 18 ? 7
                                                                             : 0);
        }
        return h;
    }

    void write_stored(std::span<const std::uint8_t> input, bool final) {
        std::size_t offset = 0;
        // The body runs at least once, so empty input still produces a block with a zero length.
        // Chunks end at 65535 bytes because the length field has 16 bits, and only the last chunk
        // may carry the final flag.
        do {
            const std::size_t len = std::min<std::size_t>(input.size() - offset, 65535);
            const bool last = final && offset + len == input.size();
            bits_.reserve(16);
            bits_.put(last ? 1U : 0U, 3);
            bits_.align();
            const auto l = static_cast<std::uint16_t>(len);
            const auto nl = static_cast<std::uint16_t>(~l);
            const std::uint8_t head[4] = {
                static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l >> 8),
                static_cast<std::uint8_t>(nl), static_cast<std::uint8_t>(nl >> 8)};
            bits_.append(head);
            bits_.append(input.subspan(offset, len));
            offset += len;
        } while (offset < input.size());
    }

    // The order of the fields is fixed by the format: block flags, table sizes, code-length code,
    // the coded tables, the symbols, then the end marker.
    void write_dynamic(std::span<const Symbol> symbols, std::span<const std::uint8_t> lit_len,
                       std::span<const std::uint8_t> dist_len, const Header& h, bool final) {
        bits_.put(final ? 1U : 0U, 1);
        bits_.put(2, 2);
        bits_.put(static_cast<std::uint32_t>(h.hlit - 257), 5);
        bits_.put(static_cast<std::uint32_t>(h.hdist - 1), 5);
        bits_.put(static_cast<std::uint32_t>(h.hclen - 4), 4);
        for (int i = 0; i < h.hclen; ++i)
            bits_.put(h.cl_len[kCodeLengthOrder[static_cast<std::size_t>(i)]], 3);
        const auto cl_codes = canonical_codes(h.cl_len);
        for (const std::uint16_t s : h.cl_symbols) {
            const int sym = s & 0xff;
            bits_.put(cl_codes[static_cast<std::size_t>(sym)],
                      h.cl_len[static_cast<std::size_t>(sym)]);
            if (sym >= 16)
                bits_.put(static_cast<std::uint32_t>(s >> 8), sym == 16 ? 2 : sym == 17 ? 3 : 7);
        }
        const auto lit_codes = canonical_codes(lit_len);
        const auto dist_codes = canonical_codes(dist_len);
        for (const Symbol s : symbols) {
            if (s < 256) {
                bits_.put(lit_codes[s], lit_len[s]);
                continue;
            }
            const int len = static_cast<int>(s >> 16);
            const int dist = static_cast<int>(s & 0xffff);
            const auto lc =
                static_cast<std::size_t>(kLengthCodes.code[static_cast<std::size_t>(len)]);
            bits_.put(lit_codes[257 + lc], lit_len[257 + lc]);
            // For codes without extra bits the difference is 0 and the count is 0, so put()
            // changes nothing.
            bits_.put(static_cast<std::uint32_t>(len - kLengthBase[lc]), kLengthExtra[lc]);
            const auto dc = static_cast<std::size_t>(fast_distance_code(dist));
            bits_.put(dist_codes[dc], dist_len[dc]);
            bits_.put(static_cast<std::uint32_t>(dist - kDistanceBase[dc]), kDistanceExtra[dc]);
        }
        bits_.put(lit_codes[256], lit_len[256]);
    }

    BitWriter bits_;
};

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t hash(std::uint32_t v) {
    return (v * 2654435761U) >> (32 - kHashBits);
}

// The caller has already compared the first 4 bytes and guarantees limit >= 4. Eight bytes are
// compared at a time as long as they fit below the limit, the rest singly.
int match_length(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int n = kMinMatch;
    while (n + 8 <= limit) {
        const std::uint64_t x = load64(a + n) ^ load64(b + n);
        // On a little-endian load the lowest set bit lies in the first differing byte; 32 trailing
        // zeros mean 4 more equal bytes.
        if (x != 0) return n + (__builtin_ctzll(x) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 4 + 64);
    // The two header bytes announce deflate with a 32 KiB window; 0x7801 = 30721 = 31 * 991 meets
    // the format's divisibility check.
    out.push_back(0x78);
    out.push_back(0x01);
    BlockWriter writer(out);
    // The start value puts every empty slot at least 32769 bytes back, just outside the window.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -kWindow - 1);
    std::vector<Symbol> symbols;
    symbols.reserve(kBlockSymbols + kMaxMatch);
    const std::uint8_t* in = data.data();
    const auto n = static_cast<std::int64_t>(data.size());
    std::int64_t block_start = 0;
    std::int64_t i = 0;
    int misses = 0;
    while (i < n) {
        if (i + kMinMatch <= n) {
            const std::uint32_t v = load32(in + i);
            const std::uint32_t h = hash(v);
            const std::int64_t cand = head[h];
            // The newest position replaces the old one whether or not a match follows, so each
            // slot offers its nearest known candidate.
            head[h] = static_cast<std::int32_t>(i);
            const std::int64_t dist = i - cand;
            // The distance test has to come first: for an empty slot cand is negative and must not
            // be read. Comparing the bytes then rules out hash collisions.
            if (dist <= kWindow && load32(in + cand) == v) {
                const int limit = static_cast<int>(std::min<std::int64_t>(kMaxMatch, n - i));
                const int len = match_length(in + i, in + cand, limit);
                symbols.push_back(match(len, static_cast<int>(dist)));
                // Remember where the match ends, so runs keep finding their continuation.
                if (i + len + kMinMatch <= n && len > 1) {
                    // In a long run of one byte, the match at 1 covers 258 bytes and position 258
                    // is stored, so the next match at 259 again has distance 1.
                    head[hash(load32(in + i + len - 1))] = static_cast<std::int32_t>(i + len - 1);
                }
                i += len;
                misses = 0;
            } else {
                // Incompressible stretches are skipped over faster and faster.
                const std::int64_t step = 1 + (misses++ >> 5);
                const std::int64_t end = std::min(n, i + step);
                for (; i < end; ++i) symbols.push_back(literal(in[i]));
            }
        } else {
            symbols.push_back(literal(in[i++]));
        }
        if (symbols.size() >= kBlockSymbols) {
            // If the input ends exactly here, this block carries the final flag and block_start
            // becomes n.
            writer.write(symbols,
                         data.subspan(static_cast<std::size_t>(block_start),
                                      static_cast<std::size_t>(i - block_start)),
                         i >= n);
            symbols.clear();
            block_start = i;
        }
    }
    // Unless the last full block already ended the stream, a final block follows.
    if (block_start < n || n == 0) {
        writer.write(symbols, data.subspan(static_cast<std::size_t>(block_start)), true);
    }
    // Flushes the last bits and trims the vector; inserting the checksum earlier would place it
    // behind unused bytes.
    writer.finish();
    const std::uint32_t a = adler32(data);
    // The checksum covers the uncompressed data and is stored most significant byte first, unlike
    // the bits of the blocks.
    const std::uint8_t tail[4] = {static_cast<std::uint8_t>(a >> 24),
                                  static_cast<std::uint8_t>(a >> 16),
                                  static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
    out.insert(out.end(), tail, tail + 4);
    return out;
}

}  // namespace quillmoth::raster::detail
