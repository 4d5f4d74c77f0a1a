// The brush creator's part of the page's view of the drawing core: a test canvas that draws
// strokes with the brush renderer frame by frame (the editor's incremental path, with a kept
// stroke state), and the taper tip curve the taper graph is drawn from.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "js_pictures.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/brush/taper_curve.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/composite.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/surface.hpp"

namespace {

using emscripten::val;
namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;
using quillmoth::wasm::surfaceFrom;
using quillmoth::wasm::throwJsError;
using quillmoth::wasm::toUint8Array;

// The test canvas is at most a large window at the capped pixel ratio.
constexpr int kMaxSide = 4096;
constexpr qr::Rgba8 kWhite{255, 255, 255, 255};

int checkedSide(int side) {
    if (side < 1 || side > kMaxSide) throwJsError("test canvas size out of range");
    return side;
}

qr::PixelRect outward(const qb::BrushBounds& b) {
    const int left = static_cast<int>(std::floor(b.left));
    const int top = static_cast<int>(std::floor(b.top));
    return {left, top, static_cast<int>(std::ceil(b.left + b.width)) - left,
            static_cast<int>(std::ceil(b.top + b.height)) - top};
}

// A white picture with one stroke at a time drawn on it. With full opacity the stroke is drawn
// straight onto the picture; below it, at full strength onto an overlay that is laid over the
// picture as it was before the stroke, so the stroke's own dabs never build up past the opacity.
class CreatorCanvas {
  public:
    CreatorCanvas(int width, int height)
        : picture_(checkedSide(width), checkedSide(height), kWhite) {}

    int width() const { return picture_.width(); }
    int height() const { return picture_.height(); }

    void clear() {
        picture_.clear(kWhite);
        stroke_.reset();
    }

    // Replaces the picture with straight RGBA pixels of its own size (a rescaled drawing).
    void setPixels(const val& image) {
        std::optional<qr::Surface> s = surfaceFrom(image);
        if (!s || s->width() != picture_.width() || s->height() != picture_.height())
            throwJsError("pixels of the canvas size are required");
        picture_ = qr::Surface(picture_.width(), picture_.height(), kWhite);
        qr::composite(picture_.view(), s->view(), 0, 0);
    }

    void beginStroke(const std::string& settingsJson, double seed, double opacity, const val& stamp,
                     const val& grain) {
        const std::optional<qb::OrderedJson> json = qb::readJson<qb::OrderedJson>(settingsJson);
        if (!json) throwJsError("not valid JSON");
        Stroke s{qb::resolveBrushSettings(*json),
                 surfaceFrom(stamp),
                 surfaceFrom(grain),
                 qr::Surface::copy_of(picture_.view()),
                 std::nullopt,
                 {},
                 {},
                 {}};
        s.opacity = std::clamp(opacity, 0.0, 1.0);
        if (s.opacity < 1) s.overlay.emplace(picture_.width(), picture_.height());
        const std::optional<qr::PixelRect> grainSize =
            s.grain ? std::optional(s.grain->bounds()) : std::nullopt;
        const auto s32 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) & 0xffffffffU);
        s.state = qb::createBrushStrokeState(&s.settings, grainSize, s32);
        s.start = s.state;
        stroke_ = std::move(s);
    }

    // Appends one sample (canvas pixels); samples at the previous position are skipped.
    void addPoint(double x, double y, double pressure, double time, double tilt) {
        if (!stroke_ || !std::isfinite(x) || !std::isfinite(y)) return;
        std::vector<qb::StrokePoint>& points = stroke_->points;
        if (!points.empty() && points.back().x == x && points.back().y == y) return;
        qb::StrokePoint p;
        p.x = x;
        p.y = y;
        p.pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0, 1.0) : 1.0;
        if (std::isfinite(time)) p.time = time;
        if (std::isfinite(tilt)) p.tiltMagnitude = std::clamp(tilt, 0.0, 1.0);
        qb::appendBrushPoint(points, p, stroke_->settings.definition());
    }

    int pointCount() const { return stroke_ ? static_cast<int>(stroke_->points.size()) : 0; }

    // One display frame: draws what is new (or the whole stroke again when a live taper must
    // show) and answers the changed rectangle with its straight RGBA pixels.
    val drawFrame() {
        if (!stroke_) return changed({});
        Stroke& s = *stroke_;
        if (qb::brushNeedsFullRedraw(s.points, s.settings)) return changed(redrawWhole());
        const std::size_t from = static_cast<std::size_t>(std::max(0, s.state.segmentEndIndex));
        const std::span<const qb::StrokePoint> fresh =
            std::span(s.points).subspan(std::min(from, s.points.size()));
        const qr::PixelRect area = reach(fresh);
        qr::Canvas canvas(target(s));
        s.state = renderer_.renderBrushIncrement(&canvas, s.points, s.state, s.settings, images(s));
        s.touched = qr::unite(s.touched, area);
        if (s.overlay) layOverlay(s, area);
        return changed(area);
    }

    // The stroke drawn a last time in full from the picture before it; the stroke ends.
    val finishStroke() {
        if (!stroke_) return changed({});
        const qr::PixelRect area = redrawWhole();
        stroke_.reset();
        return changed(area);
    }

    // The whole picture as straight RGBA (after a resize or a clear).
    val pixels() const { return readRect(picture_.bounds()); }

  private:
    struct Stroke {
        qb::ResolvedBrushSettings settings;
        std::optional<qr::Surface> stamp;
        std::optional<qr::Surface> grain;
        qr::Surface before;
        std::optional<qr::Surface> overlay;
        qb::BrushStrokeState start;
        qb::BrushStrokeState state;
        std::vector<qb::StrokePoint> points;
        qr::PixelRect touched{};
        double opacity = 1;
    };

    static qb::BrushImages images(const Stroke& s) {
        return {s.stamp ? &*s.stamp : nullptr, s.grain ? &*s.grain : nullptr};
    }

    qr::SurfaceView target(Stroke& s) { return s.overlay ? s.overlay->view() : picture_.view(); }

    qr::PixelRect reach(std::span<const qb::StrokePoint> points) const {
        if (points.empty()) return {};
        return qr::intersect(outward(qb::brushStrokeBounds(points, stroke_->settings, 2)),
                             picture_.bounds());
    }

    qr::PixelRect redrawWhole() {
        Stroke& s = *stroke_;
        const qr::PixelRect area = qr::unite(s.touched, reach(s.points));
        restore(s.before, area);
        if (s.overlay) s.overlay->clear();
        qr::Canvas canvas(target(s));
        renderer_.renderBrushStroke(
            &canvas, s.points, s.settings, images(s),
            {s.start.grainOffset, s.start.strokeColorSeed, s.start.strokeSeed});
        s.touched = area;
        if (s.overlay) layOverlay(s, area);
        return area;
    }

    void restore(const qr::Surface& from, qr::PixelRect area) {
        if (area.width <= 0 || area.height <= 0) return;
        qr::copy_pixels(from.view(area), picture_.view(), area.x, area.y);
    }

    void layOverlay(const Stroke& s, qr::PixelRect area) {
        if (area.width <= 0 || area.height <= 0) return;
        restore(s.before, area);
        qr::composite(picture_.view(area), s.overlay->view(area), 0, 0,
                      {qr::BlendMode::source_over, static_cast<float>(s.opacity)});
    }

    val readRect(qr::PixelRect area) const {
        const std::vector<std::uint8_t> bytes =
            qr::read_pixels(picture_.view(), area, qr::AlphaForm::straight);
        val out = val::object();
        out.set("left", area.x);
        out.set("top", area.y);
        out.set("width", area.width);
        out.set("height", area.height);
        out.set("pixels", toUint8Array(bytes));
        return out;
    }

    val changed(qr::PixelRect area) const {
        if (area.width <= 0 || area.height <= 0) return readRect({0, 0, 0, 0});
        return readRect(area);
    }

    qr::Surface picture_;
    std::optional<Stroke> stroke_;
    qb::BrushRenderer renderer_;
};

double taperTipCurve(double q, double sharpness) {
    return qb::taperTipCurve(q, sharpness);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmoth_creator) {
    emscripten::class_<CreatorCanvas>("CreatorCanvas")
        .constructor<int, int>()
        .function("width", &CreatorCanvas::width)
        .function("height", &CreatorCanvas::height)
        .function("clear", &CreatorCanvas::clear)
        .function("setPixels", &CreatorCanvas::setPixels)
        .function("beginStroke", &CreatorCanvas::beginStroke)
        .function("addPoint", &CreatorCanvas::addPoint)
        .function("pointCount", &CreatorCanvas::pointCount)
        .function("drawFrame", &CreatorCanvas::drawFrame)
        .function("finishStroke", &CreatorCanvas::finishStroke)
        .function("pixels", &CreatorCanvas::pixels);
    emscripten::function("brushTaperTipCurve", &taperTipCurve);
}
