// The floating marquee (lift, transform, record, delete, mirror) and the drawing selection.
#include "quillmoth/engine/tools/selection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/exact_math.hpp"
#include "quillmoth/raster/paint.hpp"

namespace quillmoth::engine {

namespace {

using raster::Point;

// Rotations are stored in degrees and the trigonometry takes radians: 90 becomes pi / 2.
constexpr double kDegree = std::numbers::pi / 180;

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

raster::Path polygonPath(const std::vector<Point>& points) {
    raster::Path path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path.move_to(points[i]);
        } else {
            path.line_to(points[i]);
        }
    }
    return path.close();
}

// Fewer than three points enclose no area, so callers then use the plain rectangle.
bool hasPolygon(const std::vector<Point>& lasso) {
    return lasso.size() >= 3;
}

// Even-odd crossing test of a horizontal ray.
bool insidePolygon(const std::vector<Point>& polygon, double x, double y) {
    bool inside = false;
    // j starts at the last point, so the closing edge is tested too. For an empty polygon the
    // subtraction wraps, but the loop body never runs.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        // The first test is true only if the edge's ends lie on different sides of y, so
        // horizontal edges are skipped and the division never sees zero. In the unit square, (0.5,
        // 0.5) crosses only the edge at x = 1, an odd count, so it is inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

std::shared_ptr<const raster::Surface> snapshot(const raster::Surface& surface) {
    return std::make_shared<const raster::Surface>(raster::Surface::copy_of(surface.view()));
}

// Gives null when there is no marquee, or when its layer cannot be found or has no canvas. Callers
// must check, since the layer can be gone while the marquee remains.
LayerRecord* marqueeLayer(SketchEngine& engine) {
    if (!engine.marquee()) return nullptr;
    LayerRecord* layer = EngineInternals::mutableLayer(engine, engine.marquee()->layerId);
    return layer != nullptr && layer->canvas ? layer : nullptr;
}

// Pushes the difference from the marquee's base as one step and makes the layer the new base.
void recordMarquee(SketchEngine& engine, LayerRecord& layer) {
    // The marquee must exist here; callers get their layer from marqueeLayer, which ensures it.
    FloatingMarquee& m = *EngineInternals::marquee(engine);
    if (!m.historyBase) return;
    TileDiff diff = diffPixelBuffers(m.historyBase->view(), layer.canvas->view());
    // No changed tiles means no history step, so committing twice without a change in between
    // records only once.
    if (diff.tiles.empty()) return;
    engine.pushHistory(HistoryEntry::layerPixels({layer.id, std::move(diff), std::nullopt}));
    // Moved only after the diff is taken, so the next step holds just what changes from here on.
    m.historyBase = snapshot(*layer.canvas);
}

raster::Surface mirrored(const raster::Surface& source, bool horizontal) {
    raster::Surface out(source.width(), source.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // Reads from the opposite side: in a surface 4 wide, x = 0 takes column 3. Writing to
            // a separate surface keeps pixels still to be read intact.
            const int sx = horizontal ? source.width() - 1 - x : x;
            const int sy = horizontal ? y : source.height() - 1 - y;
            out.set_pixel(x, y, source.pixel(sx, sy));
        }
    }
    return out;
}

}  // namespace

// Builds the outline from fractions of the box, either the lasso's or the four corners, and turns
// it about the box centre. For a box of (0, 0) to (10, 20) at 90 degrees, the corner (0, 0) is
// (-5, -10) from the centre and lands on (15, 5).
raster::Path selectionClipPath(const DrawingSelection& s) {
    const double w = s.x2 - s.x1;
    const double h = s.y2 - s.y1;
    const double cx = (s.x1 + s.x2) / 2;
    const double cy = (s.y1 + s.y2) / 2;
    const auto [sn, c] = raster::exact::sin_cos(s.rotation * kDegree);
    const std::vector<Point> corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Point>& fractions = hasPolygon(s.lassoPoints) ? s.lassoPoints : corners;
    std::vector<Point> points;
    points.reserve(fractions.size());
    for (const Point f : fractions) {
        const double lx = f.x * w - w / 2;
        const double ly = f.y * h - h / 2;
        points.push_back({cx + lx * c - ly * sn, cy + lx * sn + ly * c});
    }
    return polygonPath(points);
}

bool pointInSelection(const DrawingSelection& s, double x, double y) {
    const double w = s.x2 - s.x1;
    const double h = s.y2 - s.y1;
    // A box without width or height holds no point, and would make the divisions below divide by
    // zero.
    if (w == 0 || h == 0) return false;
    // Turns the point back by the rotation instead of turning the box, so the test can use the
    // unrotated edges.
    const Point local =
        tools::rotateAbout({x, y}, {(s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2}, -s.rotation);
    // Dividing by the signed side also handles swapped edges: with x1 = 50 and x2 = 10, x = 20
    // gives -30 / -40 = 0.75.
    const double fx = (local.x - s.x1) / w;
    const double fy = (local.y - s.y1) / h;
    // Written as a negated range so that NaN, which fails each comparison, counts as outside.
    if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) return false;
    return !hasPolygon(s.lassoPoints) || insidePolygon(s.lassoPoints, fx, fy);
}

// Lifts the pixels of the region off the active layer into a surface of their own, leaves a hole
// behind and stores both for applyMarquee to recombine. Each false return comes before the layer
// is touched.
bool createMarquee(SketchEngine& engine, const tools::TransformBox& box,
                   const std::optional<std::vector<Point>>& lassoPoints) {
    const LayerRecord* active = engine.activeLayer();
    if (active == nullptr || !isDrawable(*active) || !active->canvas) return false;
    const double x1 = std::min(box.x1, box.x2);
    const double x2 = std::max(box.x1, box.x2);
    const double y1 = std::min(box.y1, box.y2);
    const double y2 = std::max(box.y1, box.y2);
    // Checked before the conversions to int below, which have no defined result for infinities or
    // NaN.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) {
        return false;
    }
    // Clips the region to the canvas: x1 = -5 and x2 = 20 give left = 0 and width = 20, as the
    // part left of the canvas is not counted.
    const double left = std::clamp(std::floor(x1), 0.0, double(engine.width()));
    const double top = std::clamp(std::floor(y1), 0.0, double(engine.height()));
    const double width = std::min(engine.width() - left, std::ceil(x2 - std::max(x1, 0.0)));
    const double height = std::min(engine.height() - top, std::ceil(y2 - std::max(y1, 0.0)));
    if (!(width >= 1 && height >= 1)) return false;
    const raster::PixelRect region{int(left), int(top), int(width), int(height)};
    const bool lasso = lassoPoints && hasPolygon(*lassoPoints);

    LayerRecord& layer = *EngineInternals::mutableLayer(engine, active->id);
    raster::Surface& pixels = *layer.canvas;
    // Taken before the hole is cut, so that history compares against the untouched layer.
    auto base = snapshot(pixels);
    raster::Surface selection(region.width, region.height);
    const raster::Path outline = lasso
                                     ? polygonPath(*lassoPoints)
                                     : raster::Path().rect({left, top, left + width, top + height});
    {
        raster::Canvas lift(selection.view());
        // The outline is in canvas coordinates while the lifted surface starts at (left, top), so
        // clip and image shift by the same amount.
        if (lasso) lift.clip(outline.transformed(raster::Transform::translation(-left, -top)));
        lift.draw_image(pixels.view(), raster::Transform::translation(-left, -top),
                        raster::Paint{}.with_mode(raster::BlendMode::copy),
                        raster::Sampling::nearest);
    }
    {
        raster::Canvas hole(pixels.view());
        // With no reference layer, the background's hole is filled with white. In the other case
        // destination_out clears it to transparent, where only the paint's opacity counts and not
        // its black.
        if (layer.isBackground && !engine.hasReferenceLayer()) {
            hole.fill(outline, raster::Paint::solid(raster::Rgb8{255, 255, 255}));
        } else {
            hole.fill(outline, raster::Paint::solid(raster::Rgb8{0, 0, 0})
                                   .with_mode(raster::BlendMode::destination_out));
        }
    }
    FloatingMarquee m;
    m.x1 = left;
    m.y1 = top;
    m.x2 = left + width;
    m.y2 = top + height;
    m.layerId = layer.id;
    // Taken after the hole is cut: this is the layer without the lifted pixels, the ground for
    // each redraw. historyBase above is the layer with them.
    m.layerBackground = snapshot(pixels);
    m.selectionCanvas = std::make_shared<const raster::Surface>(std::move(selection));
    m.historyBase = std::move(base);
    if (lasso) {
        std::vector<Point> fractions;
        fractions.reserve(lassoPoints->size());
        for (const Point p : *lassoPoints) {
            // Stored as fractions of the box, so the outline follows later moves and scaling
            // unchanged: with left = 10 and width = 40, x = 30 becomes 0.5.
            fractions.push_back({(p.x - left) / width, (p.y - top) / height});
        }
        m.lassoPoints = std::move(fractions);
    }
    // Must be stored before applyMarquee, which reads the marquee from the engine and puts the
    // lifted pixels back over the hole.
    EngineInternals::marquee(engine) = std::move(m);
    applyMarquee(engine);
    notifySelection(engine);
    return true;
}

void applyMarquee(SketchEngine& engine) {
    LayerRecord* layer = marqueeLayer(engine);
    if (layer == nullptr) return;
    const FloatingMarquee& m = *engine.marquee();
    // Starts again from the ground and the original lifted pixels each time. Drawing over the last
    // result would leave earlier placements behind and blur the selection a little more with each
    // change.
    raster::copy_pixels(m.layerBackground->view(), layer->canvas->view());
    const raster::Surface& sel = *m.selectionCanvas;
    const double w = m.x2 - m.x1;
    const double h = m.y2 - m.y1;
    if (sel.width() > 0 && sel.height() > 0) {
        const double sw = sel.width();
        const double sh = sel.height();
        // The order matters: centre on the origin, scale along the selection's own axes, rotate,
        // then move to the box centre. A 20 by 10 selection in a box of (0, 0) to (40, 10) is
        // scaled by 2 and 1 and centred on (20, 5).
        const raster::Transform place =
            raster::Transform::translation(-sw / 2, -sh / 2)
                .then(raster::Transform::scaling(w / sw, h / sh))
                .then(raster::Transform::rotation(m.rotation * kDegree))
                .then(raster::Transform::translation((m.x1 + m.x2) / 2, (m.y1 + m.y2) / 2));
        // An untouched marquee lands on whole pixels: copy them exactly.
        const bool exact = w == sw && h == sh && m.rotation == 0;
        raster::Canvas canvas(layer->canvas->view());
        canvas.draw_image(sel.view(), place, raster::Paint{},
                          exact ? raster::Sampling::nearest : raster::Sampling::smooth);
    }
    engine.syncLayer(layer->id);
}

// Redraws the layer but records no history, so a drag may call it for each move and finish with
// one commitMarqueeTransform.
void updateMarquee(SketchEngine& engine, const tools::TransformBox& box) {
    if (!engine.marquee()) return;
    FloatingMarquee& m = *EngineInternals::marquee(engine);
    // One value that is not finite rejects the whole box, before any field has changed.
    for (const double v : {box.x1, box.y1, box.x2, box.y2, box.rotation}) {
        if (!std::isfinite(v)) return;
    }
    // Edges are stored as given. Dragging x2 past x1 makes the width negative, and applyMarquee
    // then draws the selection flipped.
    m.x1 = box.x1;
    m.y1 = box.y1;
    m.x2 = box.x2;
    m.y2 = box.y2;
    m.rotation = box.rotation;
    applyMarquee(engine);
    notifySelection(engine);
}

void commitMarqueeTransform(SketchEngine& engine) {
    LayerRecord* layer = marqueeLayer(engine);
    if (layer != nullptr) recordMarquee(engine, *layer);
}

void commitMarquee(SketchEngine& engine) {
    if (!engine.marquee()) return;
    // Must come before the reset, because recording needs the marquee's history base. If the layer
    // has gone, nothing is recorded but the marquee still ends.
    commitMarqueeTransform(engine);
    EngineInternals::marquee(engine).reset();
    notifySelection(engine);
}

void deleteMarquee(SketchEngine& engine) {
    LayerRecord* layer = marqueeLayer(engine);
    if (layer != nullptr) {
        // Restores the layer with its hole and leaves the lifted pixels out, then records that as
        // the step.
        raster::copy_pixels(engine.marquee()->layerBackground->view(), layer->canvas->view());
        engine.syncLayer(layer->id);
        recordMarquee(engine, *layer);
    }
    // Runs even without a layer, so a marquee whose layer has gone does not linger.
    EngineInternals::marquee(engine).reset();
    notifySelection(engine);
}

void mirrorMarquee(SketchEngine& engine, std::string_view axis) {
    if (!engine.marquee() || (axis != "horizontal" && axis != "vertical")) return;
    const bool horizontal = axis == "horizontal";
    FloatingMarquee& m = *EngineInternals::marquee(engine);
    // Builds a new surface, since the stored one is const. The flip is along the selection's own
    // axes, before any rotation is applied.
    m.selectionCanvas =
        std::make_shared<const raster::Surface>(mirrored(*m.selectionCanvas, horizontal));
    {
        for (Point& p : m.lassoPoints) {
            if (horizontal) {
                // The outline has to flip with the pixels: a point at 0.25 of the width moves to
                // 0.75.
                p.x = 1 - p.x;
            } else {
                p.y = 1 - p.y;
            }
        }
    }
    applyMarquee(engine);
    // Recorded at once, unlike updateMarquee. The step also takes in any transform not yet
    // recorded, because it is measured from the last base.
    commitMarqueeTransform(engine);
    notifySelection(engine);
}

void mirrorSelection(SketchEngine& engine, std::string_view axis) {
    // A marquee takes precedence over a selected shape.
    if (engine.marquee()) {
        mirrorMarquee(engine, axis);
        return;
    }
    const LayerRecord* shape = engine.selectedShapeLayer();
    if (shape == nullptr || !shape->shape) return;
    const ShapeRecord& s = *shape->shape;
    if (axis == "horizontal") {
        // Swapping the ends flips the shape within the same box: x1 = 10 and x2 = 60 become 60 and
        // 10. The final true asks for a step of its own.
        engine.updateShape(shape->id, {{"x1", s.x2}, {"x2", s.x1}}, true);
    } else if (axis == "vertical") {
        engine.updateShape(shape->id, {{"y1", s.y2}, {"y2", s.y1}}, true);
    }
}

void activateDrawingSelection(SketchEngine& engine) {
    if (!engine.marquee()) return;
    const FloatingMarquee& m = *engine.marquee();
    // Copied out first, because commitMarquee resets the marquee that m refers to.
    DrawingSelection selection{m.x1, m.y1, m.x2, m.y2, m.rotation, m.lassoPoints};
    commitMarquee(engine);
    engine.markDrawingSelectionActive(std::move(selection));
    notifySelection(engine);
}

void clearDrawingSelection(SketchEngine& engine) {
    // Without a drawing selection there is nothing to announce, so no event is sent.
    if (!engine.drawingSelection()) return;
    EngineInternals::drawingSelection(engine).reset();
    notifySelection(engine);
}

// Drops both selections without recording a step or touching the layer's pixels, and sends the
// event even if neither existed.
void clearSelectionState(SketchEngine& engine) {
    EngineInternals::marquee(engine).reset();
    EngineInternals::drawingSelection(engine).reset();
    notifySelection(engine);
}

}  // namespace quillmoth::engine
