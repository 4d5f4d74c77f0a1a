// Anti-aliased filling, stroking and compositing against Cairo on the same shapes, plus a check
// that both libraries compute the same coverage (within 1/255) for the same geometry.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "peer_ratio.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/composite.hpp"

namespace {

using namespace quillmoth::raster;

constexpr int kSize = 1024;
constexpr double kTolerance = 0.01;  // Cairo's curve tolerance set to ours

// Owns a surface and its drawing context and releases both. Copying is deleted because two owners
// would release the same handles twice.
struct CairoTarget {
    cairo_surface_t* surface;
    cairo_t* cr;
    CairoTarget() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cr = cairo_create(surface);
        cairo_set_tolerance(cr, kTolerance);
        // The same colour as kPaint on the 0 to 1 scale: 0.8 × 255 = 204 and 0.2 × 255 = 51, while
        // 25.5 and 229.5 become 26 and 230 there. Change the two together so that both libraries
        // blend alike.
        cairo_set_source_rgba(cr, 0.8, 0.2, 0.1, 0.9);
    }
    ~CairoTarget() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoTarget(const CairoTarget&) = delete;
    CairoTarget& operator=(const CairoTarget&) = delete;
};

// Deterministic positions spread over the target.
Point spot(int i) {
    // Both coordinates stay from 64 to below 960. For i = 10, x is 64 + (973.1 mod 896) = 141.1
    // and y is 64 + 537.7 = 601.7. Shapes reaching further than 64 pixels can still cross the
    // edge, so the largest discs and the polygons also exercise clipping.
    return {64 + std::fmod(i * 97.31, kSize - 128), 64 + std::fmod(i * 53.77, kSize - 128)};
}

const Paint kPaint = Paint::solid(Rgba8{204, 51, 26, 230});
// A reported time covers this many shapes, not one; the polygon benchmarks draw a quarter of it.
// Both libraries must use the same count for the ratio to mean anything.
constexpr int kShapesPerIteration = 64;

// --- discs ---------------------------------------------------------------------------------

void ours_disc(benchmark::State& state) {
    // The surface is not cleared between iterations, so the translucent paint builds up. The Cairo
    // side does the same, which keeps the work comparable.
    Surface s(kSize, kSize);
    Canvas c(s.view());
    // The benchmark argument is a diameter: 150 gives a radius of 75.
    const double r = static_cast<double>(state.range(0)) / 2;
    Path p;
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            // One path object serves all the shapes. Without clearing it, each fill would draw the
            // earlier discs again.
            p.clear();
            p.circle(spot(i), r);
            c.fill(p, kPaint);
        }
        benchmark::DoNotOptimize(s.bytes().data());
    }
}

void cairo_disc(benchmark::State& state) {
    CairoTarget t;
    const double r = static_cast<double>(state.range(0)) / 2;
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            const Point q = spot(i);
            // cairo_arc joins its start to the current point with a line if there is one, so each
            // disc begins with an empty path.
            cairo_new_path(t.cr);
            cairo_arc(t.cr, q.x, q.y, r, 0, 2 * std::numbers::pi);
            cairo_fill(t.cr);
        }
        // Cairo may hold back drawing until it is flushed. Flushing inside the timed loop makes
        // sure the work is finished and counted before the pixel memory is touched.
        cairo_surface_flush(t.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(t.surface));
    }
}

// --- round-capped segments ----------------------------------------------------------------

struct Segment {
    Point a, b;
    double width;
};

// The direction turns by 0.7 radians per index and the length stays from 8 to below 48 pixels. For
// i = 1 the length is 21.3, so the end lies about 16.3 to the right of the start and 13.7 further
// along y.
Segment segment(int i, double width) {
    const Point a = spot(i);
    const double angle = i * 0.7;
    const double length = 8 + std::fmod(i * 13.3, 40);
    return {a, {a.x + length * std::cos(angle), a.y + length * std::sin(angle)}, width};
}

void ours_segment(benchmark::State& state) {
    Surface s(kSize, kSize);
    Canvas c(s.view());
    const auto width = static_cast<double>(state.range(0));
    // Must match the width, cap and join set in cairo_segment, or the two would cover different
    // areas.
    const StrokeStyle style{width, LineCap::round, LineJoin::round};
    Path p;
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            const Segment g = segment(i, width);
            p.clear();
            p.move_to(g.a).line_to(g.b);
            c.stroke(p, style, kPaint);
        }
        benchmark::DoNotOptimize(s.bytes().data());
    }
}

void cairo_segment(benchmark::State& state) {
    CairoTarget t;
    const auto width = static_cast<double>(state.range(0));
    // Line settings belong to the context and survive each stroke, so they are set once, outside
    // the timed loop.
    cairo_set_line_width(t.cr, width);
    cairo_set_line_cap(t.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(t.cr, CAIRO_LINE_JOIN_ROUND);
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            const Segment g = segment(i, width);
            cairo_new_path(t.cr);
            cairo_move_to(t.cr, g.a.x, g.a.y);
            cairo_line_to(t.cr, g.b.x, g.b.y);
            cairo_stroke(t.cr);
        }
        cairo_surface_flush(t.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(t.surface));
    }
}

// Quadratic pen segments as the pen tool draws them.
void ours_quad(benchmark::State& state) {
    Surface s(kSize, kSize);
    Canvas c(s.view());
    const auto width = static_cast<double>(state.range(0));
    const StrokeStyle style{width, LineCap::round, LineJoin::round};
    Path p;
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            const Segment g = segment(i, width);
            p.clear();
            // The control point lies 10 pixels right of the start and level with the end, so the
            // bend varies with the segment's direction. cairo_quad repeats this formula.
            p.move_to(g.a).quad_to({g.a.x + 10, g.b.y}, g.b);
            c.stroke(p, style, kPaint);
        }
        benchmark::DoNotOptimize(s.bytes().data());
    }
}

void cairo_quad(benchmark::State& state) {
    CairoTarget t;
    const auto width = static_cast<double>(state.range(0));
    cairo_set_line_width(t.cr, width);
    cairo_set_line_cap(t.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(t.cr, CAIRO_LINE_JOIN_ROUND);
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration; ++i) {
            const Segment g = segment(i, width);
            cairo_new_path(t.cr);
            cairo_move_to(t.cr, g.a.x, g.a.y);
            // The same quadratic, raised to a cubic.
            const Point ctl{g.a.x + 10, g.b.y};
            // Cairo has no quadratic call. Putting each cubic control point two thirds of the way
            // from its endpoint to ctl gives exactly the same curve: a start at x = 100 with ctl
            // at 110 puts the first one at about 106.67.
            cairo_curve_to(t.cr, g.a.x + 2.0 / 3 * (ctl.x - g.a.x),
                           g.a.y + 2.0 / 3 * (ctl.y - g.a.y), g.b.x + 2.0 / 3 * (ctl.x - g.b.x),
                           g.b.y + 2.0 / 3 * (ctl.y - g.b.y), g.b.x, g.b.y);
            cairo_stroke(t.cr);
        }
        cairo_surface_flush(t.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(t.surface));
    }
}

// --- polygons ------------------------------------------------------------------------------

std::vector<Point> polygon(Point c, int vertices, double radius) {
    // Vertices alternate between the full radius and 0.55 of it, which makes a star. Ten vertices
    // at radius 120 give five tips at 120 and five notches at 66. The count should be even, or two
    // tips would meet where the outline closes.
    std::vector<Point> pts;
    for (int i = 0; i < vertices; ++i) {
        const double a = i * 2 * std::numbers::pi / vertices;
        const double r = radius * (i % 2 == 0 ? 1.0 : 0.55);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

void ours_polygon(benchmark::State& state) {
    Surface s(kSize, kSize);
    Canvas c(s.view());
    const int n = static_cast<int>(state.range(0));
    Path p;
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration / 4; ++i) {
            // The points are computed inside the timed loop here and in cairo_polygon, so this
            // shared cost is part of both times.
            const auto pts = polygon(spot(i), n, 120);
            p.clear();
            p.move_to(pts[0]);
            for (std::size_t k = 1; k < pts.size(); ++k) p.line_to(pts[k]);
            p.close();
            c.fill(p, kPaint);
        }
        benchmark::DoNotOptimize(s.bytes().data());
    }
}

void cairo_polygon(benchmark::State& state) {
    CairoTarget t;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < kShapesPerIteration / 4; ++i) {
            const auto pts = polygon(spot(i), n, 120);
            cairo_new_path(t.cr);
            cairo_move_to(t.cr, pts[0].x, pts[0].y);
            for (std::size_t k = 1; k < pts.size(); ++k) cairo_line_to(t.cr, pts[k].x, pts[k].y);
            cairo_close_path(t.cr);
            cairo_fill(t.cr);
        }
        cairo_surface_flush(t.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(t.surface));
    }
}

// --- compositing a whole 1024 × 1024 surface -----------------------------------------------

Surface noise_surface(std::uint32_t seed) {
    // The seed alone decides the content, so both composite benchmarks, using seeds 1 and 2, start
    // from the same source and backdrop.
    Surface s(kSize, kSize);
    std::uint32_t x = seed;
    for (auto& b : s.bytes()) {
        x = x * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    // Make it valid premultiplied data.
    auto bytes = s.bytes();
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // A premultiplied colour cannot exceed its alpha, so each colour byte is capped: 200, 90,
        // 10 with alpha 120 becomes 120, 90, 10. Alpha itself is left as it was.
        for (int c = 0; c < 3; ++c) bytes[i + c] = std::min(bytes[i + c], bytes[i + 3]);
    }
    return s;
}

void ours_composite(benchmark::State& state) {
    const auto mode = static_cast<BlendMode>(state.range(0));
    const Surface src = noise_surface(1);
    const Surface base = noise_surface(2);
    Surface dst = base;
    for (auto _ : state) {
        // Each pass blends onto the result of the one before. Restoring base would add a copy to
        // the measured time, and the Cairo version accumulates in the same way.
        composite(dst.view(), src.view(), 0, 0, {mode, 1.0F});
        benchmark::DoNotOptimize(dst.bytes().data());
    }
}

void cairo_composite(benchmark::State& state) {
    const auto mode = static_cast<BlendMode>(state.range(0));
    const Surface src = noise_surface(1);
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    // One copy of the whole buffer works because a Cairo row of 1024 four-byte pixels has no
    // padding. On a little-endian machine alpha is the fourth byte in both layouts. The colour
    // order differs, but both operators treat the three colours alike, so the work is the same.
    std::memcpy(cairo_image_surface_get_data(source), src.bytes().data(), src.bytes().size());
    // Cairo has to be told that its pixels were changed directly, or it may go on using what it
    // had cached.
    cairo_surface_mark_dirty(source);
    CairoTarget t;
    const Surface base = noise_surface(2);
    std::memcpy(cairo_image_surface_get_data(t.surface), base.bytes().data(), base.bytes().size());
    cairo_surface_mark_dirty(t.surface);
    // Every mode but multiply is mapped to plain over. Registering another mode for the pair also
    // needs a mapping here, or different operations would be compared.
    cairo_set_operator(t.cr,
                       mode == BlendMode::multiply ? CAIRO_OPERATOR_MULTIPLY : CAIRO_OPERATOR_OVER);
    // Replaces the solid colour that CairoTarget set as the source.
    cairo_set_source_surface(t.cr, source, 0, 0);
    for (auto _ : state) {
        cairo_paint(t.cr);
        cairo_surface_flush(t.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(t.surface));
    }
    // Drops only this function's own reference; the context holds another until t is destroyed on
    // return.
    cairo_surface_destroy(source);
}

// Arguments end up in the benchmark names, and print_ratios skips a case without a partner, so
// each pair needs the same case name and the same arguments.
BENCHMARK(ours_disc)->Name("quillmoth/disc")->Arg(4)->Arg(16)->Arg(50)->Arg(150);
BENCHMARK(cairo_disc)->Name("cairo/disc")->Arg(4)->Arg(16)->Arg(50)->Arg(150);
BENCHMARK(ours_segment)->Name("quillmoth/round_segment")->Arg(2)->Arg(8)->Arg(24);
BENCHMARK(cairo_segment)->Name("cairo/round_segment")->Arg(2)->Arg(8)->Arg(24);
BENCHMARK(ours_quad)->Name("quillmoth/round_quad")->Arg(2)->Arg(8)->Arg(24);
BENCHMARK(cairo_quad)->Name("cairo/round_quad")->Arg(2)->Arg(8)->Arg(24);
BENCHMARK(ours_polygon)->Name("quillmoth/polygon")->Arg(10)->Arg(50)->Arg(400);
BENCHMARK(cairo_polygon)->Name("cairo/polygon")->Arg(10)->Arg(50)->Arg(400);
// The blend mode travels as an integer argument and is cast back inside. The printed case
// therefore ends in the enumerator's number.
BENCHMARK(ours_composite)
    ->Name("quillmoth/composite_1024")
    ->Arg(static_cast<int>(BlendMode::source_over))
    ->Arg(static_cast<int>(BlendMode::multiply));
BENCHMARK(cairo_composite)
    ->Name("cairo/composite_1024")
    ->Arg(static_cast<int>(BlendMode::source_over))
    ->Arg(static_cast<int>(BlendMode::multiply));

// --- coverage agreement --------------------------------------------------------------------

struct Agreement {
    // The largest difference in alpha, the number of pixels differing by more than one step, and
    // the number touched by at least one library.
    int max_difference = 0;
    long over_one = 0;
    long pixels = 0;
};

template <class Ours, class Theirs>
Agreement compare_coverage(int size, Ours ours, Theirs theirs) {
    // Each callable draws the same shape on its own library's surface. The first must paint in
    // opaque white, so that the alpha left in a pixel is its coverage.
    Surface s(size, size);
    Canvas c(s.view());
    ours(c);
    // This format stores only alpha. A new Cairo context paints in opaque black, so the second
    // callable need not set a source for the bytes to be coverage.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, kTolerance);
    theirs(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so they are addressed by stride and not by size.
    const int stride = cairo_image_surface_get_stride(surface);
    Agreement a;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int d = std::abs(int{s.pixel(x, y).a} - int{data[y * stride + x]});
            a.max_difference = std::max(a.max_difference, d);
            // One step is accepted as rounding: 127 against 128 passes, 127 against 129 is
            // counted.
            if (d > 1) ++a.over_one;
            // Pixels empty in both are left out, so the printed share is not diluted by the blank
            // background.
            if (s.pixel(x, y).a != 0 || data[y * stride + x] != 0) ++a.pixels;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return a;
}

// The exact area of a simple polygon inside each pixel (clipped to the pixel square, then the
// shoelace formula), as an independent reference for both libraries.
std::vector<double> exact_polygon_coverage(const std::vector<Point>& polygon, int size) {
    std::vector<double> out(static_cast<std::size_t>(size * size), 0.0);
    // Cuts a polygon with one half-plane, walking its edges in order. Inside corners are kept, and
    // a crossing point is added wherever an edge enters or leaves. Four such cuts, one for each
    // side, leave the part within the pixel.
    const auto clip = [](const std::vector<Point>& in, auto inside, auto cross) {
        std::vector<Point> result;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point a = in[i];
            // The remainder joins the last point to the first, so the outline need not repeat its
            // first point.
            const Point b = in[(i + 1) % in.size()];
            if (inside(a)) {
                result.push_back(a);
                if (!inside(b)) result.push_back(cross(a, b));
            } else if (inside(b)) {
                result.push_back(cross(a, b));
            }
        }
        return result;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each pixel starts again from the whole polygon, so the cost grows with pixels times
            // vertices. That suits a reference calculated once outside the benchmarks.
            std::vector<Point> p = polygon;
            const double x0 = x;
            const double x1 = x + 1.0;
            const double y0 = y;
            const double y1 = y + 1.0;
            const auto at_x = [](double bound) {
                return [bound](Point a, Point b) {
                    // The divisor cannot be zero: clip asks for a crossing only when one end is
                    // inside the bound and the other is not, so their x values differ. The same
                    // holds for y below.
                    const double t = (bound - a.x) / (b.x - a.x);
                    return Point{bound, a.y + t * (b.y - a.y)};
                };
            };
            const auto at_y = [](double bound) {
                return [bound](Point a, Point b) {
                    const double t = (bound - a.y) / (b.y - a.y);
                    return Point{a.x + t * (b.x - a.x), bound};
                };
            };
            p = clip(
                p, [&](Point q) { return q.x >= x0; }, at_x(x0));
            if (!p.empty())
                p = clip(
                    p, [&](Point q) { return q.x <= x1; }, at_x(x1));
            if (!p.empty())
                p = clip(
                    p, [&](Point q) { return q.y >= y0; }, at_y(y0));
            if (!p.empty())
                p = clip(
                    p, [&](Point q) { return q.y <= y1; }, at_y(y1));
            double area = 0;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const Point a = p[i];
                const Point b = p[(i + 1) % p.size()];
                // Sums twice the signed area; the sign depends on the direction of the outline,
                // hence the absolute value below. A fully covered pixel at the origin gives 0 + 1
                // + 1 + 0 = 2, so its area is 1. Where cutting a concave star leaves pieces joined
                // along the pixel's side, those joining edges run both ways and cancel.
                area += a.x * b.y - b.x * a.y;
            }
            out[static_cast<std::size_t>(y * size + x)] = std::abs(area) / 2;
        }
    }
    return out;
}

void report_against_exact(const std::vector<Point>& pts, int size) {
    // Expects at least one point and an outline that does not cross itself, because the area
    // formula does not follow a fill rule.
    const auto exact = exact_polygon_coverage(pts, size);
    Surface s(size, size);
    Canvas c(s.view());
    Path p;
    p.move_to(pts[0]);
    for (std::size_t k = 1; k < pts.size(); ++k) p.line_to(pts[k]);
    c.fill(p.close(), Paint::solid(Rgb8{255, 255, 255}));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    // No curve tolerance is set, since the outline has only straight edges.
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (std::size_t k = 1; k < pts.size(); ++k) cairo_line_to(cr, pts[k].x, pts[k].y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    double ours_max = 0;
    double cairo_max = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Not rounded to a whole step, so even perfect rounding can show an error of up to
            // 0.5. An area of 0.3 wants 76.5, which no byte can hold.
            const double want = exact[static_cast<std::size_t>(y * size + x)] * 255.0;
            ours_max = std::max(ours_max, std::abs(s.pixel(x, y).a - want));
            cairo_max = std::max(cairo_max, std::abs(data[y * stride + x] - want));
        }
    }
    std::printf("%-34s quillmoth within %.2f/255 of the exact area, cairo within %.2f/255\n",
                "polygon, 50 vertices, exact area", ours_max, cairo_max);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void print_agreement(const char* what, Agreement a) {
    std::printf("%-34s max |difference| %3d/255, %ld of %ld touched pixels differ by more than 1\n",
                what, a.max_difference, a.over_one, a.pixels);
}

void report_coverage_agreement() {
    std::printf("\nCoverage against Cairo (same geometry, white on transparent):\n");
    // The fractional centre keeps the shape off the pixel grid, so that partial coverage is
    // tested. With radius 90 it reaches 190.3 at most and stays inside the 200-pixel surface.
    const auto pts = polygon({100.3, 100.6}, 50, 90);
    print_agreement("polygon, 50 vertices, non-zero",
                    compare_coverage(
                        200,
                        [&](Canvas& c) {
                            Path p;
                            p.move_to(pts[0]);
                            for (std::size_t k = 1; k < pts.size(); ++k) p.line_to(pts[k]);
                            c.fill(p.close(), Paint::solid(Rgb8{255, 255, 255}));
                        },
                        [&](cairo_t* cr) {
                            cairo_move_to(cr, pts[0].x, pts[0].y);
                            for (std::size_t k = 1; k < pts.size(); ++k)
                                cairo_line_to(cr, pts[k].x, pts[k].y);
                            cairo_close_path(cr);
                            cairo_fill(cr);
                        }));
    // Measures both libraries against the calculated area, which shows which of them is closer
    // where they disagree.
    report_against_exact(pts, 200);
    // The diameters timed above, drawn here once each. The largest spans about 25.3 to 175.3
    // horizontally, so nothing is clipped.
    for (const double d : {4.0, 16.0, 50.0, 150.0}) {
        char label[64];
        std::snprintf(label, sizeof label, "disc %.0f px", d);
        print_agreement(label, compare_coverage(
                                   200,
                                   [&](Canvas& c) {
                                       Path p;
                                       p.circle({100.3, 100.6}, d / 2);
                                       c.fill(p, Paint::solid(Rgb8{255, 255, 255}));
                                   },
                                   [&](cairo_t* cr) {
                                       // Cairo's tolerance applies here because it approximates
                                       // the arc; compare_coverage has already set it to
                                       // kTolerance.
                                       cairo_arc(cr, 100.3, 100.6, d / 2, 0, 2 * std::numbers::pi);
                                       cairo_fill(cr);
                                   }));
    }
    print_agreement("round-capped segment, width 8",
                    compare_coverage(
                        200,
                        [&](Canvas& c) {
                            Path p;
                            p.move_to(40.2, 50.7).line_to(150.9, 130.1);
                            c.stroke(p, {8, LineCap::round, LineJoin::round},
                                     Paint::solid(Rgb8{255, 255, 255}));
                        },
                        [&](cairo_t* cr) {
                            // Width and cap repeat the style used on the other side. The join is
                            // not set because a single straight line has no corner.
                            cairo_set_line_width(cr, 8);
                            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                            cairo_move_to(cr, 40.2, 50.7);
                            cairo_line_to(cr, 150.9, 130.1);
                            cairo_stroke(cr);
                        }));
}

}  // namespace

int main(int argc, char** argv) {
    quillmoth::raster::bench::PeerRatioReporter reporter;
    quillmoth::raster::bench::run_all(argc, argv, reporter);
    // Needs the times gathered by run_all. The coverage check after it draws its own surfaces and
    // does not depend on which benchmarks were run.
    reporter.print_ratios("quillmoth", "cairo");
    report_coverage_agreement();
    return 0;
}
