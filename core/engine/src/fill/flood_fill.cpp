// The flood fill works on one byte of marks per pixel: every pixel is classified once (fillable,
// ink, near white, outside the selection), the flood then runs on the marks span by span and
// paints each span as it is found, and the fringe growth looks only at the neighbours of what the
// previous pass added.
#include "quillmoth/engine/flood_fill.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace quillmoth::engine {

namespace {

constexpr std::uint8_t kFillable = 1;
constexpr std::uint8_t kInk = 2;
constexpr std::uint8_t kNearWhite = 4;
constexpr std::uint8_t kBlocked = 8;  // outside the selection, or outside the surface
constexpr std::uint8_t kFilled = 16;
constexpr std::uint8_t kPending = 32;  // already looked at in this growth pass
// The frame of marks around the surface: never filled, never a reason to stop growing.
constexpr std::uint8_t kBorder = kNearWhite | kBlocked;

constexpr int kSameColourTolerance = 32;
constexpr int kSeedOpaqueAlpha = 200;
constexpr int kTransparentSeedAlpha = 128;
constexpr int kTransparentFillableAlpha = 230;
constexpr int kGrowthPasses = 8;
// Slack after each row of marks so that eight marks can be read at once past the right edge.
constexpr int kRowSlack = 10;

constexpr std::uint64_t kFilledBytes = 0x1010101010101010ULL;

// Straight channel values of premultiplied ones, indexed alpha × 256 + channel, computed as a
// canvas pixel read computes them.
const std::array<std::uint8_t, 65536>& unpremultiplyTable() {
    static const std::array<std::uint8_t, 65536> table = [] {
        std::array<std::uint8_t, 65536> t{};
        for (std::uint32_t a = 1; a < 256; ++a) {
            for (std::uint32_t c = 0; c < 256; ++c) {
                t[a * 256 + c] = static_cast<std::uint8_t>(std::min(255U, (c * 255 + a / 2) / a));
            }
        }
        return t;
    }();
    return table;
}

struct Straight {
    int r;
    int g;
    int b;
    int a;
};

inline Straight straightAt(const std::uint8_t* p, const std::array<std::uint8_t, 65536>& table) {
    const int a = p[3];
    if (a == 255) return {p[0], p[1], p[2], 255};
    const std::size_t row = static_cast<std::size_t>(a) * 256;
    return {table[row + p[0]], table[row + p[1]], table[row + p[2]], a};
}

// The region rule for opaque content, against the seed's colour.
class LineArtRule {
  public:
    explicit LineArtRule(Straight seed)
        : sr_(seed.r), sg_(seed.g), sb_(seed.b), seedSum_(seed.r + seed.g + seed.b) {}

    // Brightness comparisons are made on channel sums (brightness × 3), which keeps them exact.
    std::uint8_t classify(Straight p) const {
        const int sum = p.r + p.g + p.b;
        const int high = std::max({p.r, p.g, p.b});
        const int low = std::min({p.r, p.g, p.b});
        const bool ink = p.a >= 180 && (sum <= 24 || (high - low > 60 && low < 45));
        const bool nearWhite = p.r > 248 && p.g > 248 && p.b > 248;
        const int distance =
            std::max({std::abs(p.r - sr_), std::abs(p.g - sg_), std::abs(p.b - sb_)});
        bool fillable = false;
        if (seedSum_ <= 60) {
            fillable = distance <= 32;
        } else if (!(ink && distance > 32)) {
            const bool grey = high - low <= 12;
            fillable = distance <= 32 ||
                       (grey && sum > 24 &&
                        ((seedSum_ - sum >= 30 && distance <= 128) || (sum <= 165 && p.a > 100))) ||
                       (!ink && sum > 24 && distance <= 128);
        }
        return static_cast<std::uint8_t>((fillable ? kFillable : 0) | (ink ? kInk : 0) |
                                         (nearWhite ? kNearWhite : 0));
    }

  private:
    int sr_;
    int sg_;
    int sb_;
    int seedSum_;
};

// Leaves the elements of a resized vector uninitialised, for buffers written in full before use.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class Flood {
  public:
    Flood(raster::SurfaceView surface, raster::Rgb8 color)
        : surface_(surface),
          width_(surface.width()),
          height_(surface.height()),
          stride_(static_cast<std::size_t>(surface.width()) + kRowSlack),
          marks_(stride_ * static_cast<std::size_t>(surface.height() + 2)) {
        const std::array<std::uint8_t, 4> rgba{color.r, color.g, color.b, 255};
        std::memcpy(&fillPixel_, rgba.data(), sizeof fillPixel_);
        // Only the frame is set here: classifying writes every mark inside it.
        std::memset(marks_.data(), kBorder, stride_);
        std::memset(marks_.data() + stride_ * static_cast<std::size_t>(height_ + 1), kBorder,
                    stride_);
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* row = markRow(y);
            row[-1] = kBorder;
            std::memset(row + width_, kBorder, stride_ - 1 - static_cast<std::size_t>(width_));
        }
    }

    void classifyTransparent() {
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* src = surface_.row(y);
            std::uint8_t* mark = markRow(y);
            for (int x = 0; x < width_; ++x) {
                mark[x] = src[4 * x + 3] < kTransparentFillableAlpha ? kFillable : 0;
            }
        }
    }

    // Line art holds few distinct colours (paper, ink, a ramp of fringe greys), so each pixel
    // value's class is remembered in a small direct-mapped cache; paper costs a lookup.
    void classifyLineArt(const LineArtRule& rule) {
        const auto& table = unpremultiplyTable();
        constexpr std::size_t kCacheSize = 1024;
        // Every slot starts as the entry of the value 0, transparent black.
        std::array<std::uint32_t, kCacheSize> keys{};
        std::array<std::uint8_t, kCacheSize> classes{};
        classes.fill(rule.classify({0, 0, 0, 0}));
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* src = surface_.row(y);
            std::uint8_t* mark = markRow(y);
            std::uint32_t last = 0;
            std::uint8_t lastClass = classes[0];
            for (int x = 0; x < width_; ++x) {
                // Paper: four pixels equal to the last one cost one comparison.
                const std::uint64_t pair = (std::uint64_t{last} << 32) | last;
                while (x + 4 <= width_ && load8(src + 4 * x) == pair &&
                       load8(src + 4 * x + 8) == pair) {
                    std::memset(mark + x, lastClass, 4);
                    x += 4;
                }
                if (x >= width_) break;
                std::uint32_t value = 0;
                std::memcpy(&value, src + 4 * x, 4);
                if (value != last) {
                    const std::size_t slot = (value * 0x9E3779B1U) >> 22;
                    if (keys[slot] != value) {
                        keys[slot] = value;
                        classes[slot] = rule.classify(straightAt(src + 4 * x, table));
                    }
                    last = value;
                    lastClass = classes[slot];
                }
                mark[x] = lastClass;
            }
        }
    }

    void blockOutside(const PixelCentreTest& inside) {
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* mark = markRow(y);
            for (int x = 0; x < width_; ++x) {
                if (!inside(x + 0.5, y + 0.5)) mark[x] |= kBlocked;
            }
        }
    }

    // 4-connected flood from the seed, one horizontal span at a time.
    void flood(int x, int y) {
        std::vector<std::size_t> stack{indexOf(x, y)};
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            if (!open(i)) continue;
            std::size_t left = i;
            while (open(left - 1)) --left;  // the frame of marks stops both walks
            std::size_t right = i;
            while (open(right + 1)) ++right;
            fillSpan(left, right);
            seedRuns(left - stride_, right - stride_, stack);
            seedRuns(left + stride_, right + stride_, stack);
        }
    }

    // Grows into the fringe along the ink: each pass adds every growable pixel next to a filled
    // one, judged against the marks as they were when the pass began.
    void growFringe() {
        if (filledTop_ > filledBottom_) return;
        std::vector<std::size_t> grown = firstGrowthCandidates();
        std::vector<std::size_t> looked;
        std::vector<std::size_t> next;
        for (int pass = 0; pass < kGrowthPasses && !grown.empty(); ++pass) {
            if (pass > 0) {
                next.clear();
                looked.clear();
                for (const std::size_t i : grown) collectAround(i, next, looked);
                for (const std::size_t i : looked)
                    marks_[i] &= static_cast<std::uint8_t>(~kPending);
                grown.swap(next);
                if (grown.empty()) break;
            }
            for (const std::size_t i : grown) fillOne(i);
        }
    }

  private:
    std::uint8_t* markRow(int y) {
        return marks_.data() + static_cast<std::size_t>(y + 1) * stride_ + 1;
    }
    std::size_t indexOf(int x, int y) const {
        return static_cast<std::size_t>(y + 1) * stride_ + 1 + static_cast<std::size_t>(x);
    }
    bool open(std::size_t i) const {
        return (marks_[i] & (kFillable | kBlocked | kFilled)) == kFillable;
    }
    std::uint8_t* pixelAt(std::size_t i) const {
        const auto y = static_cast<int>(i / stride_) - 1;
        const auto x = static_cast<std::ptrdiff_t>(i % stride_) - 1;
        return surface_.row(y) + 4 * x;
    }

    void fillSpan(std::size_t left, std::size_t right) {
        for (std::size_t i = left; i <= right; ++i) marks_[i] |= kFilled;
        std::uint8_t* p = pixelAt(left);
        for (std::size_t i = left; i <= right; ++i, p += 4) std::memcpy(p, &fillPixel_, 4);
        const int y = static_cast<int>(left / stride_) - 1;
        filledTop_ = std::min(filledTop_, y);
        filledBottom_ = std::max(filledBottom_, y);
    }

    void fillOne(std::size_t i) {
        marks_[i] |= kFilled;
        std::memcpy(pixelAt(i), &fillPixel_, 4);
    }

    // One seed per run of open pixels in [from, to].
    void seedRuns(std::size_t from, std::size_t to, std::vector<std::size_t>& stack) const {
        bool inRun = false;
        for (std::size_t i = from; i <= to; ++i) {
            const bool o = open(i);
            if (o && !inRun) stack.push_back(i);
            inRun = o;
        }
    }

    bool growable(std::size_t i) const {
        const std::uint8_t m = marks_[i];
        if ((m & kInk) != 0) return false;
        if ((m & kNearWhite) == 0) return true;
        bool anyFilled = false;
        bool anyStop = false;
        for (const std::size_t n : {i - 1, i + 1, i - stride_, i + stride_}) {
            const std::uint8_t nm = marks_[n];
            if ((nm & kFilled) != 0) {
                anyFilled = true;
            } else if ((nm & kInk) != 0 || (nm & kNearWhite) == 0) {
                anyStop = true;
            }
        }
        return anyFilled && anyStop;
    }

    // Every growable pixel that is neither filled nor blocked and touches a filled pixel; eight
    // marks at a time, so that rows far from the filled area cost one test per eight pixels.
    std::vector<std::size_t> firstGrowthCandidates() const {
        std::vector<std::size_t> found;
        const int top = std::max(0, filledTop_ - 1);
        const int bottom = std::min(height_ - 1, filledBottom_ + 1);
        const std::size_t s = stride_;
        for (int y = top; y <= bottom; ++y) {
            const std::size_t rowStart = indexOf(0, y);
            for (int x = 0; x < width_; x += 8) {
                const std::uint8_t* c = marks_.data() + rowStart + static_cast<std::size_t>(x);
                const std::uint64_t around = load8(c - s - 1) | load8(c - s) | load8(c - s + 1) |
                                             load8(c - 1) | load8(c + 1) | load8(c + s - 1) |
                                             load8(c + s) | load8(c + s + 1);
                const std::uint64_t self = load8(c);
                // A blocked mark shifted up one bit lands on the filled bit and rules it out too.
                std::uint64_t candidates = around & ~(self | (self << 1)) & kFilledBytes;
                while (candidates != 0) {
                    const int offset = std::countr_zero(candidates) / 8;
                    candidates &= candidates - 1;
                    if (x + offset >= width_) break;
                    const std::size_t i = rowStart + static_cast<std::size_t>(x + offset);
                    if (growable(i)) found.push_back(i);
                }
            }
        }
        return found;
    }

    void collectAround(std::size_t i, std::vector<std::size_t>& grown,
                       std::vector<std::size_t>& looked) {
        const std::size_t s = stride_;
        for (const std::size_t n :
             {i - s - 1, i - s, i - s + 1, i - 1, i + 1, i + s - 1, i + s, i + s + 1}) {
            if ((marks_[n] & (kFilled | kBlocked | kPending)) != 0) continue;
            marks_[n] |= kPending;
            looked.push_back(n);
            if (growable(n)) grown.push_back(n);
        }
    }

    raster::SurfaceView surface_;
    int width_;
    int height_;
    std::size_t stride_;
    std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>> marks_;
    std::uint32_t fillPixel_ = 0;
    int filledTop_ = 1 << 30;
    int filledBottom_ = -1;
};

}  // namespace

void floodFill(raster::SurfaceView surface, int startX, int startY, bool isBackground,
               raster::Rgb8 color, const PixelCentreTest& insideSelection) {
    if (startX < 0 || startY < 0 || startX >= surface.width() || startY >= surface.height()) return;
    const Straight seed = straightAt(surface.row(startY) + 4 * startX, unpremultiplyTable());
    if (seed.a > kSeedOpaqueAlpha && std::abs(seed.r - color.r) < kSameColourTolerance &&
        std::abs(seed.g - color.g) < kSameColourTolerance &&
        std::abs(seed.b - color.b) < kSameColourTolerance) {
        return;  // the area already has the colour
    }
    const bool transparentMode = !isBackground && seed.a < kTransparentSeedAlpha;
    Flood flood(surface, color);
    if (transparentMode) {
        flood.classifyTransparent();
    } else {
        flood.classifyLineArt(LineArtRule(seed));
    }
    if (insideSelection) flood.blockOutside(insideSelection);
    flood.flood(startX, startY);
    if (!transparentMode) flood.growFringe();
}

}  // namespace quillmoth::engine
