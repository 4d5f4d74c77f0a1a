// PNG written and read here: 8-bit RGBA rows, each with the filter (None, Sub, Up or Paeth)
// whose output has the smallest sum of absolute values, compressed by our own deflate. Reading
// takes the fast path for 8-bit, non-interlaced grey, grey-alpha, RGB and RGBA images and hands
// every other PNG to stb_image.
#include <array>
#include <cstring>

#include "deflate.hpp"
#include "pixel_convert.hpp"
#include "quillmoth/raster/byte_buffer.hpp"
#include "quillmoth/raster/codec.hpp"
#include "simd.hpp"
#include "stb_decode.hpp"

namespace quillmoth::raster {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type,
               std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, detail::crc32({out.data() + start, out.size() - start}));
}

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The filtered forms of one row, with the sum of absolute values (bytes read as signed) of each,
// the usual measure of how well a row will compress.
struct FilterCosts {
    std::uint32_t none = 0, sub = 0, up = 0, paeth = 0;
};

// Rows are read with 16 bytes of zeros before them, so the pixel left of the first one is 0.
FilterCosts filter_candidates(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                              std::uint8_t* sub, std::uint8_t* up, std::uint8_t* pae) {
    using detail::simd::u16x8;
    typedef std::int16_t i16x8 __attribute__((vector_size(16)));
    FilterCosts costs;
    const u16x8 k256 = detail::simd::splat(256);
    const u16x8 k255 = detail::simd::splat(255);
    const auto magnitude = [&](u16x8 v) {
        const u16x8 m = v & k255;
        return detail::simd::min(m, (k256 - m) & 0x1ff);
    };
    u16x8 acc_none{}, acc_sub{}, acc_up{}, acc_paeth{};
    const auto flush = [&] {
        for (int l = 0; l < 8; ++l) {
            costs.none += acc_none[l];
            costs.sub += acc_sub[l];
            costs.up += acc_up[l];
            costs.paeth += acc_paeth[l];
        }
        acc_none = acc_sub = acc_up = acc_paeth = u16x8{};
    };
    std::size_t i = 0;
    int batch = 0;
    for (; i + 16 <= n; i += 16) {
        const detail::simd::u8x16 vx = detail::simd::load(row + i);
        const detail::simd::u8x16 va = detail::simd::load(row + i - 4);
        const detail::simd::u8x16 vb = detail::simd::load(prev + i);
        const detail::simd::u8x16 vc = detail::simd::load(prev + i - 4);
        u16x8 out_sub[2], out_up[2], out_pae[2];
        for (int half = 0; half < 2; ++half) {
            const u16x8 x = half == 0 ? detail::simd::low(vx) : detail::simd::high(vx);
            const u16x8 a8 = half == 0 ? detail::simd::low(va) : detail::simd::high(va);
            const u16x8 b8 = half == 0 ? detail::simd::low(vb) : detail::simd::high(vb);
            const u16x8 c8 = half == 0 ? detail::simd::low(vc) : detail::simd::high(vc);
            const i16x8 a = (i16x8)a8;
            const i16x8 b = (i16x8)b8;
            const i16x8 c = (i16x8)c8;
            const i16x8 da = b - c;
            const i16x8 db = a - c;
            const i16x8 dc = a + b - c - c;
            const i16x8 pa = da < 0 ? -da : da;
            const i16x8 pb = db < 0 ? -db : db;
            const i16x8 pc = dc < 0 ? -dc : dc;
            const i16x8 pred = ((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c);
            out_sub[half] = (x - a8) & k255;
            out_up[half] = (x - b8) & k255;
            out_pae[half] = (x - (u16x8)pred) & k255;
            acc_none += magnitude(x);
            acc_sub += magnitude(out_sub[half]);
            acc_up += magnitude(out_up[half]);
            acc_paeth += magnitude(out_pae[half]);
        }
        detail::simd::store(sub + i, detail::simd::narrow(out_sub[0], out_sub[1]));
        detail::simd::store(up + i, detail::simd::narrow(out_up[0], out_up[1]));
        detail::simd::store(pae + i, detail::simd::narrow(out_pae[0], out_pae[1]));
        // Each lane grows by at most 2 × 128 per step: flush before 16 bits overflow.
        if (++batch == 250) {
            flush();
            batch = 0;
        }
    }
    flush();
    for (; i < n; ++i) {
        const std::uint8_t left = row[i - 4];
        const std::uint8_t above = prev[i];
        const std::uint8_t corner = prev[i - 4];
        sub[i] = static_cast<std::uint8_t>(row[i] - left);
        up[i] = static_cast<std::uint8_t>(row[i] - above);
        pae[i] = static_cast<std::uint8_t>(row[i] - paeth(left, above, corner));
        const auto mag = [](std::uint8_t v) { return v < 128 ? std::uint32_t{v} : 256U - v; };
        costs.none += mag(row[i]);
        costs.sub += mag(sub[i]);
        costs.up += mag(up[i]);
        costs.paeth += mag(pae[i]);
    }
    return costs;
}

// Filters one row (4 bytes per pixel) into `out` (filter byte first) with the cheapest filter.
void filter_row(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* out,
                std::vector<std::uint8_t>& scratch) {
    if (std::memcmp(row, prev, n) == 0) {
        // The same as the row above (as in every blank stretch of a layer): Up gives zeros.
        out[0] = 2;
        std::memset(out + 1, 0, n);
        return;
    }
    scratch.resize(3 * n);
    std::uint8_t* sub = scratch.data();
    std::uint8_t* up = sub + n;
    std::uint8_t* pae = up + n;
    const FilterCosts c = filter_candidates(row, prev, n, sub, up, pae);
    std::uint8_t type = 0;
    const std::uint8_t* best = row;
    std::uint32_t cost = c.none;
    if (c.sub < cost) {
        type = 1;
        best = sub;
        cost = c.sub;
    }
    if (c.up < cost) {
        type = 2;
        best = up;
        cost = c.up;
    }
    if (c.paeth < cost) {
        type = 4;
        best = pae;
    }
    out[0] = type;
    std::memcpy(out + 1, best, n);
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    int color = 0;
    int interlace = 0;
};

int channels_of(int color) {
    switch (color) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

std::uint32_t load4(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store4(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Four bytes added lane by lane, without carries between them.
std::uint32_t add_bytes(std::uint32_t x, std::uint32_t y) {
    return ((x & 0x7f7f7f7fU) + (y & 0x7f7f7f7fU)) ^ ((x ^ y) & 0x80808080U);
}

// Undoes a row filter in place against the row above (a row of zeros above the first). The
// first pixel has no left neighbour, so it is done apart and the loops start after it.
bool unfilter(std::uint8_t* row, const std::uint8_t* prev, std::size_t n, int bpp, int type) {
    const auto b = std::min(static_cast<std::size_t>(bpp), n);
    switch (type) {
        case 0:
            return true;
        case 1:
            if (bpp == 4) {
                for (std::size_t i = 4; i < n; i += 4)
                    store4(row + i, add_bytes(load4(row + i), load4(row + i - 4)));
                return true;
            }
            for (std::size_t i = b; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - b]);
            return true;
        case 2: {
            std::size_t i = 0;
            for (; i + 16 <= n; i += 16)
                detail::simd::store(row + i,
                                    detail::simd::load(row + i) + detail::simd::load(prev + i));
            for (; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            return true;
        }
        case 3:
            for (std::size_t i = 0; i < b; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
            if (bpp == 4) {
                for (std::size_t i = 4; i < n; i += 4) {
                    const std::uint32_t l = load4(row + i - 4);
                    const std::uint32_t a = load4(prev + i);
                    const std::uint32_t avg = (l & a) + (((l ^ a) & 0xfefefefeU) >> 1);
                    store4(row + i, add_bytes(load4(row + i), avg));
                }
                return true;
            }
            for (std::size_t i = b; i < n; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - b] + prev[i]) >> 1));
            }
            return true;
        case 4:
            // With no left or corner neighbour, Paeth predicts the pixel above.
            for (std::size_t i = 0; i < b; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            if (bpp == 4) {
                typedef std::int32_t i32x4 __attribute__((vector_size(16)));
                const auto widen = [](const std::uint8_t* p) {
                    return i32x4{p[0], p[1], p[2], p[3]};
                };
                i32x4 left = widen(row);
                i32x4 corner = widen(prev);
                for (std::size_t i = 4; i < n; i += 4) {
                    const i32x4 above = widen(prev + i);
                    const i32x4 da = above - corner;
                    const i32x4 db = left - corner;
                    const i32x4 dc = da + db;
                    const i32x4 pa = da < 0 ? -da : da;
                    const i32x4 pb = db < 0 ? -db : db;
                    const i32x4 pc = dc < 0 ? -dc : dc;
                    const i32x4 pred =
                        ((pa <= pb) & (pa <= pc)) ? left : (pb <= pc ? above : corner);
                    const i32x4 value = (widen(row + i) + pred) & 255;
                    for (int k = 0; k < 4; ++k)
                        row[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value[k]);
                    left = value;
                    corner = above;
                }
                return true;
            }
            for (std::size_t i = b; i < n; ++i) {
                row[i] =
                    static_cast<std::uint8_t>(row[i] + paeth(row[i - b], prev[i], prev[i - b]));
            }
            return true;
        default:
            return false;
    }
}

// Straight grey, grey-alpha, RGB or RGBA as premultiplied RGBA.
void to_premultiplied_rgba(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                           int channels) {
    if (channels == 4) {
        detail::premultiply_row(in, out, static_cast<int>(pixels));
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        switch (channels) {
            case 1:
                out[0] = out[1] = out[2] = in[i];
                out[3] = 255;
                break;
            case 2:
                out[0] = out[1] = out[2] = in[2 * i];
                out[3] = in[2 * i + 1];
                break;
            case 3:
                std::memcpy(out, in + 3 * i, 3);
                out[3] = 255;
                break;
            default:
                std::memcpy(out, in + 4 * i, 4);
                break;
        }
    }
}

// What the chunks of a PNG hold, every chunk's CRC checked.
struct Chunks {
    Header header;
    bool palette_or_key = false;    // PLTE or tRNS: left to stb_image
    bool unknown_critical = false;  // a critical chunk we do not know: left to stb_image
    std::vector<std::span<const std::uint8_t>> idat;
    std::size_t idat_size = 0;
};

std::optional<Chunks> read_chunks(std::span<const std::uint8_t> bytes) {
    std::size_t pos = kSignature.size();
    Chunks chunks;
    bool have_header = false;
    while (pos + 12 <= bytes.size()) {
        const std::uint32_t length = get32(bytes.data() + pos);
        if (length > bytes.size() - pos - 12) return std::nullopt;
        const std::uint8_t* type = bytes.data() + pos + 4;
        const std::uint8_t* data = type + 4;
        const std::uint32_t crc = get32(data + length);
        if (crc != detail::crc32({type, std::size_t{length} + 4})) return std::nullopt;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || have_header) return std::nullopt;
            chunks.header = {get32(data), get32(data + 4), data[8], data[9], data[12]};
            have_header = true;
            if (data[10] != 0 || data[11] != 0) return std::nullopt;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            chunks.idat.emplace_back(data, length);
            chunks.idat_size += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // Only a well-formed file is read: one header, and the limit checked on it.
            if (!have_header || !image_size_allowed(chunks.header.width, chunks.header.height)) {
                return std::nullopt;
            }
            return chunks;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) {
            chunks.palette_or_key = true;
        } else if ((type[0] & 0x20) == 0) {
            chunks.unknown_critical = true;
        }
        pos += 12 + length;
    }
    return std::nullopt;  // no IEND
}

// The compressed data: one IDAT chunk is read where it lies; several are joined into `joined`.
std::span<const std::uint8_t> idat_of(const Chunks& chunks, ByteBuffer& joined) {
    if (chunks.idat.size() == 1) return chunks.idat.front();
    joined.resize(chunks.idat_size);
    std::size_t at = 0;
    for (const auto chunk : chunks.idat) {
        std::memcpy(joined.data() + at, chunk.data(), chunk.size());
        at += chunk.size();
    }
    return joined;
}

// Bytes of filtered rows (filter bytes included) an image of this header decompresses to; zero
// for a colour type and depth that do not exist.
std::size_t raw_size(const Header& h) {
    const int samples = h.color == 3 ? 1 : channels_of(h.color);
    if (samples == 0 || h.depth <= 0) return 0;
    const std::size_t bits = static_cast<std::size_t>(samples) * static_cast<std::size_t>(h.depth);
    const auto rows = [bits](std::size_t w, std::size_t rows_high) {
        return w == 0 || rows_high == 0 ? 0 : rows_high * (1 + (w * bits + 7) / 8);
    };
    if (h.interlace == 0) return rows(h.width, h.height);
    // Adam7: start and step of each pass, across and down.
    constexpr std::array<std::array<std::size_t, 4>, 7> kPasses = {{{0, 0, 8, 8},
                                                                    {4, 0, 8, 8},
                                                                    {0, 4, 4, 8},
                                                                    {2, 0, 4, 4},
                                                                    {0, 2, 2, 4},
                                                                    {1, 0, 2, 2},
                                                                    {0, 1, 1, 2}}};
    std::size_t total = 0;
    for (const auto& [x0, y0, dx, dy] : kPasses) {
        const std::size_t w = h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0;
        const std::size_t rows_high = h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0;
        total += rows(w, rows_high);
    }
    return total;
}

// stb_image does not check the Adler-32 of the image data: the stream is run through our own
// decompressor first, piece by piece, so a damaged file is refused by both paths alike.
bool zlib_stream_intact(std::span<const std::uint8_t> idat, std::size_t size) {
    if (size == 0) return false;
    constexpr std::size_t kPiece = 1 << 20;
    detail::InflateStream inflate(idat, kPiece);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, kPiece);
        if (inflate.read(n).size() != n) return false;
        left -= n;
    }
    return inflate.finish();
}

std::optional<Surface> decode_fast(const Header& h, std::span<const std::uint8_t> idat) {
    const int channels = channels_of(h.color);
    const std::size_t row_bytes = std::size_t{h.width} * static_cast<std::size_t>(channels);
    detail::InflateStream inflate(idat, std::max<std::size_t>(1 << 20, 4 * (row_bytes + 1)));
    Surface surface = Surface::uninitialized(static_cast<int>(h.width), static_cast<int>(h.height));
    // Each row is copied out of the decompression window (whose bytes later matches may refer
    // to) and unfiltered against the row above.
    std::vector<std::uint8_t> rows(2 * row_bytes, 0);
    std::uint8_t* current = rows.data();
    std::uint8_t* above = rows.data() + row_bytes;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const auto line = inflate.read(row_bytes + 1);
        if (line.size() != row_bytes + 1) return std::nullopt;
        std::memcpy(current, line.data() + 1, row_bytes);
        if (!unfilter(current, above, row_bytes, channels, line[0])) return std::nullopt;
        std::uint8_t* dst = surface.view().row(static_cast<int>(y));
        to_premultiplied_rgba(current, dst, h.width, channels);
        if (channels != 4) detail::premultiply_row(dst, static_cast<int>(h.width));
        std::swap(current, above);
    }
    if (!inflate.finish()) return std::nullopt;
    return surface;
}

}  // namespace

std::vector<std::uint8_t> encode_png(ConstSurfaceView image) {
    const int w = image.width();
    const int h = image.height();
    const std::size_t row_bytes = 4 * static_cast<std::size_t>(w);
    ByteBuffer filtered((row_bytes + 1) * static_cast<std::size_t>(std::max(h, 0)));
    // Rows with 16 zero bytes before them (the pixel left of the first) and after them.
    std::vector<std::uint8_t> current(row_bytes + 32, 0);
    std::vector<std::uint8_t> previous(row_bytes + 32, 0);
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < h; ++y) {
        detail::unpremultiply_row(image.row(y), current.data() + 16, w);
        filter_row(current.data() + 16, previous.data() + 16, row_bytes,
                   filtered.data() + static_cast<std::size_t>(y) * (row_bytes + 1), scratch);
        current.swap(previous);
    }
    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    const std::uint8_t rest[5] = {8, 6, 0, 0, 0};  // 8-bit RGBA, deflate, adaptive, no interlace
    ihdr.insert(ihdr.end(), rest, rest + 5);
    put_chunk(out, "IHDR", ihdr);
    const std::vector<std::uint8_t> compressed = detail::zlib_compress(filtered);
    put_chunk(out, "IDAT", compressed);
    put_chunk(out, "IEND", {});
    return out;
}

std::optional<Surface> decode_png(std::span<const std::uint8_t> bytes) {
    if (!is_png(bytes)) return std::nullopt;
    const auto chunks = read_chunks(bytes);
    if (!chunks) return std::nullopt;
    const Header& h = chunks->header;
    ByteBuffer joined;
    const std::span<const std::uint8_t> idat = idat_of(*chunks, joined);
    const bool fast = h.depth == 8 && channels_of(h.color) != 0 && h.interlace == 0 &&
                      !chunks->palette_or_key && !chunks->unknown_critical;
    if (fast) return decode_fast(h, idat);
    if (!zlib_stream_intact(idat, raw_size(h))) return std::nullopt;
    return detail::decode_with_stb(bytes);
}

}  // namespace quillmoth::raster
