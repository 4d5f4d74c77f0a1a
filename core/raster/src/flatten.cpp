#include "flatten.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::raster::detail {
namespace {

// Beyond this a curve is surely off any surface; the cap keeps hostile input cheap.
constexpr int kMaxPieces = 4096;
// The points one path flattens to at most: a path of many curves gets fewer pieces per curve
// once its curves together would need more (no path a person draws comes near), so a hostile
// path of thousands of huge curves costs what a few large ones do.
constexpr double kMaxPathPieces = 1 << 20;

double norm(double x, double y) {
    return std::sqrt(x * x + y * y);
}

int pieces_for(double second_difference, double scale, double tolerance, int max_pieces) {
    const double n = std::ceil(std::sqrt(second_difference * scale / tolerance));
    if (!(n >= 1)) return 1;
    return static_cast<int>(std::min(n, static_cast<double>(max_pieces)));
}

int max_pieces_per_curve(const Path& path) {
    const auto curves = std::count_if(path.verbs().begin(), path.verbs().end(), [](Path::Verb v) {
        return v == Path::Verb::quad || v == Path::Verb::cubic;
    });
    if (curves == 0) return kMaxPieces;
    return static_cast<int>(std::clamp(kMaxPathPieces / static_cast<double>(curves), 16.0,
                                       static_cast<double>(kMaxPieces)));
}

}  // namespace

void flatten_quad(Point p0, Point p1, Point p2, double tolerance, std::vector<Point>& out,
                  int max_pieces) {
    // A quadratic split into n equal steps strays at most |p0 − 2p1 + p2| / (4n²).
    const double dd = norm(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    const int n = pieces_for(dd, 0.25, tolerance, max_pieces);
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                       u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    out.push_back(p2);
}

void flatten_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                   std::vector<Point>& out, int max_pieces) {
    // The second derivative is at most 6·max|second differences|; a chord over a step h strays
    // at most |B''|·h²/8.
    const double d1 = norm(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    const double d2 = norm(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
    const int n = pieces_for(std::max(d1, d2), 0.75, tolerance, max_pieces);
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        const double a = u * u * u;
        const double b = 3 * u * u * t;
        const double c = 3 * u * t * t;
        const double d = t * t * t;
        out.push_back(
            {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    out.push_back(p3);
}

void flatten(const Path& path, const Transform& transform, double tolerance, FlatPath& out) {
    out.clear();
    const int max_pieces = max_pieces_per_curve(path);
    const auto pts = path.points();
    std::size_t i = 0;
    const auto finish = [&](bool closed) {
        if (out.subpaths.empty()) return;
        Subpath& s = out.subpaths.back();
        s.count = static_cast<std::uint32_t>(out.points.size()) - s.first;
        s.closed = s.closed || closed;
    };
    bool open = false;
    Point start{};
    const auto begin = [&](Point p) {
        finish(false);
        out.subpaths.push_back({static_cast<std::uint32_t>(out.points.size()), 0, false, false});
        out.points.push_back(p);
        start = p;
        open = true;
    };
    const auto drew = [&] { out.subpaths.back().has_segments = true; };
    for (const Path::Verb verb : path.verbs()) {
        switch (verb) {
            case Path::Verb::move:
                begin(transform.apply(pts[i++]));
                break;
            case Path::Verb::line:
                out.points.push_back(transform.apply(pts[i++]));
                drew();
                break;
            case Path::Verb::quad:
                flatten_quad(out.points.back(), transform.apply(pts[i]),
                             transform.apply(pts[i + 1]), tolerance, out.points, max_pieces);
                i += 2;
                drew();
                break;
            case Path::Verb::cubic:
                flatten_cubic(out.points.back(), transform.apply(pts[i]),
                              transform.apply(pts[i + 1]), transform.apply(pts[i + 2]), tolerance,
                              out.points, max_pieces);
                i += 3;
                drew();
                break;
            case Path::Verb::close:
                if (open) {
                    out.subpaths.back().closed = true;
                    finish(true);
                    // Drawing on after a close starts a new subpath at the same point.
                    begin(start);
                }
                break;
        }
    }
    finish(false);
    // Drop the empty subpath a trailing close leaves behind.
    if (!out.subpaths.empty() && out.subpaths.back().count == 1 &&
        !out.subpaths.back().has_segments && path.verbs().back() == Path::Verb::close) {
        out.points.pop_back();
        out.subpaths.pop_back();
    }
}

}  // namespace quillmoth::raster::detail
