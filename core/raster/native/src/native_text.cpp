/*
 * Measures and draws single lines of text with HarfBuzz, FreeType and the library's own path
 * filling. Both measure and draw choose a face, shape the line into placed glyphs, then load each
 * glyph's outline into a Path; measure keeps only the box, while draw fills the path on a fresh
 * surface. The chosen face is shared state: shape sets its size, and the outline steps load glyphs
 * at that size, so shape must run first with the same face and size. Loading a glyph also
 * overwrites the face's single glyph slot.
 */
#include "quillmoth/raster/native_text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::raster {
namespace {

struct LibraryDone {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDone {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct HbFontDone {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct HbBufferDone {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDone>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;

// A face and the file bytes it reads from (FreeType keeps pointing into them).
struct LoadedFace {
    // Declared before face so that it is destroyed after it. Moving a LoadedFace moves the
    // vector's heap buffer without changing its address, so FreeType's pointer stays valid.
    std::vector<std::uint8_t> bytes;
    FacePtr face;
};

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read font file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The family names of a CSS family list, without quotes.
std::vector<std::string> family_names(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The bound includes list.size() so that a trailing comma gives one last empty name, which is
    // dropped. The list '"My Font", sans-serif' gives My Font and sans-serif.
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        std::string_view name = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!name.empty() &&
               (name.front() == ' ' || name.front() == '"' || name.front() == '\''))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\''))
            name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

// One shaped glyph: its id and pen position in pixels (y up, from the line's start).
struct PlacedGlyph {
    unsigned id;
    double x;
    double y;
};

struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    double advance = 0;
};

// Outline callbacks: FreeType's 26.6 glyph coordinates (y up) into target pixels (y down).
struct OutlineSink {
    Path* path;
    double x;
    double y;
    // FreeType counts in 64ths of a pixel. With the glyph at (100, 50), the vector (128, 640) maps
    // to (102, 40): 2 pixels right and 10 up.
    Point map(const FT_Vector* v) const {
        return {x + static_cast<double>(v->x) / 64.0, y - static_cast<double>(v->y) / 64.0};
    }
};

int move_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // FreeType contours are closed implicitly and no callback marks their end, so each new contour
    // closes the previous one; addOutline closes the last. Returning 0 lets the decomposition go
    // on.
    s->path->close();
    s->path->move_to(s->map(to));
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->line_to(s->map(to));
    return 0;
}
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->quad_to(s->map(control), s->map(to));
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->cubic_to(s->map(c1), s->map(c2), s->map(to));
    return 0;
}

}  // namespace

struct NativeTextRasterizer::Impl {
    // Declared first, so released last: FT_Done_FreeType also destroys the faces still open, and
    // FaceDone would then release them a second time.
    LibraryPtr library;
    LoadedFace bundled[4];  // regular, bold, oblique, bold oblique
    std::map<std::string, LoadedFace> user;

    // Returns a LoadedFace with a null face when FreeType rejects the bytes; callers must test for
    // that before storing it for use.
    LoadedFace load(std::vector<std::uint8_t> bytes) const {
        LoadedFace loaded{std::move(bytes), nullptr};
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library.get(), loaded.bytes.data(),
                               static_cast<FT_Long>(loaded.bytes.size()), 0, &face) != 0) {
            return loaded;
        }
        loaded.face.reset(face);
        return loaded;
    }

    // The face for a font, and whether its outlines must be emboldened or slanted.
    struct Choice {
        FT_Face face;
        bool embolden;
        bool slant;
    };
    // The first listed name that was added with add_font wins, and names not found are passed
    // over. Synthetic bold or slant is asked for only where that face lacks the style. Otherwise a
    // bundled face is used, and these cover all four styles: bold italic is 1 + 2 = index 3.
    Choice choose(const FontSpec& font) const {
        for (const std::string& name : family_names(font.family)) {
            const auto it = user.find(name);
            if (it == user.end()) continue;
            FT_Face f = it->second.face.get();
            return {f, font.bold && (f->style_flags & FT_STYLE_FLAG_BOLD) == 0,
                    font.italic && (f->style_flags & FT_STYLE_FLAG_ITALIC) == 0};
        }
        const int index = (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
        return {bundled[index].face.get(), false, false};
    }

    Shaped shape(const Choice& c, double size, std::string_view text) const {
        // At 72 dpi a point equals a pixel, so size is in pixels, in 64ths: 16.5 becomes 1056.
        // This must precede creating the HarfBuzz font, which takes its scale from the face's
        // current size.
        FT_Set_Char_Size(c.face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0)), 72, 72);
        const std::unique_ptr<hb_font_t, HbFontDone> font(hb_ft_font_create_referenced(c.face));
        // Matches the flags in addOutline, so that advances and outlines both stay unhinted.
        hb_ft_font_set_load_flags(font.get(), FT_LOAD_NO_HINTING);
        const std::unique_ptr<hb_buffer_t, HbBufferDone> buffer(hb_buffer_create());
        hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                           static_cast<int>(text.size()));
        // Sets direction, script and language from the text itself; hb_shape needs a direction.
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(font.get(), buffer.get(), nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
        Shaped shaped;
        double pen_x = 0;
        double pen_y = 0;
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, codepoint holds a glyph index, not a character. Offsets shift this
            // glyph alone, while advances move the pen: advances of 640 and 320 put the second
            // glyph at x = 10 and end the line at 15.
            shaped.glyphs.push_back({info[i].codepoint, pen_x + pos[i].x_offset / 64.0,
                                     pen_y + pos[i].y_offset / 64.0});
            pen_x += pos[i].x_advance / 64.0;
            pen_y += pos[i].y_advance / 64.0;
        }
        shaped.advance = pen_x;
        return shaped;
    }

    // The outlines of a shaped line, with their start on the baseline at `origin`.
    Path outlines(const Choice& c, double size, const Shaped& shaped, Point origin) const {
        Path path;
        for (const PlacedGlyph& g : shaped.glyphs) addOutline(c, size, g, origin, path);
        return path;
    }

    // The box of a line's outlines, one glyph at a time: a long line never holds the outlines
    // of all its glyphs at once.
    Rect outlineBounds(const Choice& c, double size, const Shaped& shaped) const {
        // Starts inside out, so the first glyph with an outline sets all four sides. If none has
        // one, as in a line of spaces, x0 stays above x1, which measure tests for.
        Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        Path glyph;
        for (const PlacedGlyph& g : shaped.glyphs) {
            glyph.clear();
            addOutline(c, size, g, {0, 0}, glyph);
            if (glyph.empty()) continue;
            const Rect r = glyph.bounds();
            box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                   std::max(box.y1, r.y1)};
        }
        return box;
    }

    void addOutline(const Choice& c, double size, const PlacedGlyph& g, Point origin,
                    Path& path) const {
        const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
        {
            // A glyph that fails to load or has no outline is left out of the path, but its
            // advance still counts in the line.
            if (FT_Load_Glyph(c.face, g.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
            FT_GlyphSlot slot = c.face->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
            // The strength is a 24th of the size: at 48 pixels it is 128 units, or 2 pixels.
            // Shaping is already done, so the line's advance stays that of the regular face.
            if (c.embolden)
                FT_Outline_Embolden(&slot->outline,
                                    static_cast<FT_Pos>(std::lround(size * 64.0 / 24.0)));
            if (c.slant) {
                // The slant of synthesised italics: x grows by a fifth of the height.
                FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
            OutlineSink sink{&path, origin.x + g.x, origin.y - g.y};
            // The slot's y axis points up and the target's down, hence origin.y - g.y for the
            // sink's start.
            FT_Outline_Decompose(&slot->outline, &funcs, &sink);
            path.close();
        }
    }
};

NativeTextRasterizer::NativeTextRasterizer(const std::string& font_directory)
    : impl_(std::make_unique<Impl>()) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not start");
    // Must be set before the loads below, which open their faces through it.
    impl_->library.reset(library);
    // The order must match the index computed in choose: 1 for bold plus 2 for italic.
    const char* files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSans-BoldOblique.ttf"};
    for (int i = 0; i < 4; ++i) {
        impl_->bundled[i] = impl_->load(read_file(font_directory + "/" + files[i]));
        if (!impl_->bundled[i].face)
            throw std::runtime_error(std::string("not a font: ") + files[i]);
    }
}

// Defined here because unique_ptr can only delete Impl where that type is complete.
NativeTextRasterizer::~NativeTextRasterizer() = default;

bool NativeTextRasterizer::add_font(const std::string& family,
                                    std::span<const std::uint8_t> font_file) {
    LoadedFace face = impl_->load({font_file.begin(), font_file.end()});
    if (!face.face) return false;
    // Replaces a font added earlier under the same name. The lookup is exact, so the name must be
    // spelled as in the family list, without its quotes.
    impl_->user[family] = std::move(face);
    return true;
}

TextMetrics NativeTextRasterizer::measure(const FontSpec& font, std::string_view line) {
    const auto choice = impl_->choose(font);
    const Shaped shaped = impl_->shape(choice, font.size, line);
    TextMetrics m;
    m.width = shaped.advance;
    const Rect box = impl_->outlineBounds(choice, font.size, shaped);
    if (box.x0 <= box.x1) {
        // The line was laid out from (0, 0) with y down, so a box from -12 to 3 gives ascent 12
        // and descent 3. Text wholly above the baseline has a negative descent. Without outlines
        // both stay 0, though width may not.
        m.ascent = -box.y0;
        m.descent = box.y1;
    }
    const FT_Face f = choice.face;
    // The ascender is in font units: 800 in an em of 1000 at size 20 gives 16 pixels.
    m.font_ascent = static_cast<double>(f->ascender) * font.size / f->units_per_EM;
    return m;
}

TextImage NativeTextRasterizer::draw(const FontSpec& font, std::string_view line, Point origin,
                                     Rgba8 color) {
    const auto choice = impl_->choose(font);
    const Shaped shaped = impl_->shape(choice, font.size, line);
    const Path outline = impl_->outlines(choice, font.size, shaped, origin);
    TextImage image;
    if (outline.empty()) return image;
    const PixelRect box = pixel_bounds(outline.bounds());
    image.left = box.x;
    image.top = box.y;
    image.pixels = Surface(box.width, box.height);
    Canvas canvas(image.pixels.view());
    // The outline is in target coordinates; this moves the box's corner to pixel (0, 0). The shift
    // is by whole pixels, so the fractional part of origin still shapes the edges.
    canvas.set_transform(Transform::translation(-box.x, -box.y));
    canvas.fill(outline, Paint::solid(color));
    return image;
}

std::string NativeTextRasterizer::bundled_font_directory() {
    return QM_RASTER_FONT_DIR;
}

}  // namespace quillmoth::raster
