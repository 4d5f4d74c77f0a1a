/*
 * Draws one fixed picture that exercises fills, strokes, images, filters and blend modes, and
 * encodes it as PNG or JPEG. The drawing helpers share a single canvas and run in a set order, so
 * later groups composite over earlier ones. Nothing is cached: each encoding call renders the
 * scene again. Coordinates and colours are constants, so editing a shape or reordering calls can
 * change the encoded bytes.
 */
#include "quillmoth/raster/reference_scene.hpp"

#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/codec.hpp"

namespace quillmoth::raster {
namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;

// A small image with soft alpha, made from integer arithmetic only.
Surface sample_image(int w, int h) {
    // w and h must be at least 2, since w - 1 and h - 1 are divisors below.
    Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Blue forms a checkerboard of 8-pixel squares: (8, 0) gives 230, (8, 8) gives 40.
            // Alpha stays within 128..255 and wraps along the diagonals.
            const Rgba8 straight{static_cast<std::uint8_t>((x * 255) / (w - 1)),
                                 static_cast<std::uint8_t>((y * 255) / (h - 1)),
                                 static_cast<std::uint8_t>(((x ^ y) & 8) != 0 ? 230 : 40),
                                 static_cast<std::uint8_t>(128 + ((x + y) % 128))};
            s.set_pixel(x, y, premultiply(straight));
        }
    }
    return s;
}

// Even vertices lie on the outer radius and odd ones on the inner, each turned by i * pi / points
// from (0, -r). Five points give ten vertices 36 degrees apart.
Path star(Point c, double outer, double inner, int points) {
    Path p;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const Transform turn = Transform::rotation(i * 3.14159265358979 / points);
        const Point q = turn.apply({0, -r});
        if (i == 0) {
            p.move_to({c.x + q.x, c.y + q.y});
        } else {
            p.line_to({c.x + q.x, c.y + q.y});
        }
    }
    return p.close();
}

void draw_shapes(Canvas& c) {
    Path disc;
    disc.circle({40.3, 40.6}, 27.2);
    c.fill(disc, Paint::solid(Rgb8{220, 40, 30}));
    c.fill(star({110, 42}, 34, 13, 5), Paint::solid(Rgba8{30, 60, 200, 200}), FillRule::even_odd);
    Path crossing;
    // The diagonals cross at (180, 40), making two lobes with windings +1 and -1; the nonzero rule
    // fills both.
    crossing.move_to(150, 10).line_to(210, 70).line_to(150, 70).line_to(210, 10).close();
    c.fill(crossing, Paint::solid(Rgb8{20, 150, 60}), FillRule::nonzero);
    Path blob;
    // The last curve ends at the starting point (230, 20), so the outline meets without close().
    blob.move_to(230, 20).cubic_to({300, -10}, {320, 90}, {260, 70}).quad_to({220, 60}, {230, 20});
    c.fill(blob, Paint::solid(Rgba8{250, 180, 0, 180}));
    Path rr;
    rr.round_rect({290.5, 12.25, 370, 68}, 14);
    // The last stop has alpha 0 and stops blend premultiplied, so its blue of 90 adds nothing and
    // the paint fades out towards radius 44.
    c.fill(rr, Paint::radial(
                   {{330, 40},
                    4,
                    44,
                    {{0, {255, 255, 255, 255}}, {0.5, {0, 200, 255, 255}}, {1, {0, 0, 90, 0}}}}));
}

void draw_strokes(Canvas& c) {
    Path pen;
    pen.move_to(12, 110).quad_to({60, 70}, {100, 120}).quad_to({140, 170}, {180, 100});
    c.stroke(pen, {7.5, LineCap::round, LineJoin::round}, Paint::solid(Rgb8{0, 0, 0}, 0.7F));
    Path zig;
    zig.move_to(190, 90).line_to(220, 140).line_to(250, 90).line_to(262, 140);
    // With the usual ratio of miter length to width, the limit of 2.5 falls between the two joins:
    // about 1.94 at (220, 140) and 2.64 at (250, 90).
    c.stroke(zig, {9, LineCap::butt, LineJoin::miter, 2.5}, Paint::solid(Rgb8{120, 0, 120}));
    Path zag = zig.transformed(Transform::translation(40, 8));
    c.stroke(zag, {6, LineCap::square, LineJoin::bevel}, Paint::solid(Rgba8{0, 140, 140, 160}));
    Path arc;
    arc.arc({350, 115}, 22, -0.5, 3.6, false);
    c.stroke(arc, {5, LineCap::round, LineJoin::round}, Paint::solid(Rgb8{200, 90, 10}));
    Path dot;
    // Both ends coincide, so only the round caps can give this stroke any area.
    dot.move_to(340, 150).line_to(340, 150);
    c.stroke(dot, {11, LineCap::round}, Paint::solid(Rgb8{10, 10, 10}));
}

void draw_images(Canvas& c, const Surface& image) {
    c.draw_image(image.view(), Transform::translation(8, 150));
    // Moving the 48-pixel image's centre to the origin first makes the rotation and scaling act
    // about its middle, which then lands on (110.3, 190.6).
    c.draw_image(image.view(),
                 Transform::translation(-24, -24)
                     .then(Transform::rotation(0.6))
                     .then(Transform::scaling(1.3, 0.8))
                     .then(Transform::translation(110.3, 190.6)),
                 Paint{}.with_alpha(0.85F));
    const Surface big = sample_image(400, 300);
    // 400 by 300 pixels shrink to 60 by 45; a scale of 0.15 is below the 0.5 at which smooth
    // sampling area-averages first.
    c.draw_image(big.view(), Transform::scaling(0.15, 0.15).then(Transform::translation(150, 155)));
    // Save and restore keep the circular clip from cutting off the groups drawn later. The
    // rectangle covers the whole circle, so the clip alone shapes the result.
    c.save();
    Path window;
    window.circle({240, 190}, 30);
    c.clip(window);
    c.fill_rect(
        {200, 150, 280, 230},
        Paint::pattern({image.view(), Transform::rotation(0.3).then(Transform::scaling(0.7, 0.7)),
                        true, Sampling::smooth}));
    c.restore();
}

// The gaps between bars are only 10 and 7 pixels, so a later bar paints over blur spreading from
// the one above.
void draw_filters(Canvas& c) {
    Path bar;
    bar.rect({290, 160, 370, 180});
    c.fill(bar, Paint::solid(Rgb8{0, 0, 0}).with_filter(Filter{}.blur(4.5)));
    Path bar2;
    bar2.rect({290, 190, 370, 205});
    c.fill(bar2, Paint::solid(Rgb8{200, 60, 20})
                     .with_filter(Filter{}.blur(1.2).brightness(1.3).contrast(0.7)));
    Path bar3;
    bar3.rect({290, 212, 370, 224});
    c.fill(bar3, Paint::solid(Rgb8{20, 120, 220}).with_filter(Filter{}.invert(0.8)));
}

void draw_operators(Canvas& c) {
    for (int i = 0; i < kBlendModeCount; ++i) {
        // Cells fill 13 columns, so mode 13 starts the second row at (6, 262). A third row would
        // start at y = 288, already below the canvas, so the grid holds 26 modes.
        const double x = 6 + (i % 13) * 29;
        const double y = 236 + (i / 13) * 26;
        Path under;
        under.rect({x, y, x + 24, y + 20});
        c.fill(under, Paint::solid(Rgba8{40, 170, 230, 200}));
        // The clip confines each mode to its own cell, so one that alters pixels outside its
        // circle cannot reach the neighbours.
        c.save();
        Path cell;
        cell.rect({x - 1, y - 1, x + 26, y + 22});
        c.clip(cell);
        Path over;
        over.circle({x + 15, y + 12}, 9.5);
        // The cast relies on the modes being numbered from 0 without gaps.
        c.fill(over,
               Paint::solid(Rgba8{240, 80, 40, 170}, 0.9F).with_mode(static_cast<BlendMode>(i)));
        c.restore();
    }
}

}  // namespace

Surface draw_reference_scene() {
    Surface surface(kWidth, kHeight, {246, 244, 238, 255});
    Canvas c(surface.view());
    draw_shapes(c);
    draw_strokes(c);
    // The temporary image lives until draw_images returns, so views of it stay valid throughout
    // that call.
    draw_images(c, sample_image(48, 48));
    draw_filters(c);
    draw_operators(c);
    return surface;
}

std::vector<std::uint8_t> reference_scene_png() {
    return encode_png(draw_reference_scene());
}

std::vector<std::uint8_t> reference_scene_jpeg() {
    return encode_jpeg(draw_reference_scene(), 0.8);
}

}  // namespace quillmoth::raster
