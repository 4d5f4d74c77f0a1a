/*
 * Measures, places, resizes and draws blocks of text, and derives font family names, layer names
 * and committed content. Text is split at newlines, and each baseline lies 1.25 font sizes below
 * the one before; a block's y is the first baseline and not the top of its box. measureText
 * supplies the bounds that resizeTextFromCorner builds on. The functions that take the rasterizer
 * as a pointer accept null and then use nominal sizes.
 */
#include "quillmoth/tools/text_layout.hpp"

#include <algorithm>
#include <cmath>

#include "quillmoth/raster/local_target_bounds.hpp"
#include "quillmoth/raster/paint.hpp"

namespace quillmoth::tools {

namespace {

struct LineMeasure {
    double width = 1;
    double ascent = 0;
    double descent = 0;
};

// The byte length of the UTF-8 character starting with `lead` (1 for a stray byte).
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The views point into the given line, so it must outlive them. A sequence cut off at the end is
// shortened to the bytes left, and each step takes at least one byte, so the loop ends.
std::vector<std::string_view> characters(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n =
            std::min(utf8Length(static_cast<unsigned char>(line[i])), line.size() - i);
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

LineMeasure noContextLine(double fontSize) {
    return {1, 0.8 * fontSize, 0.2 * fontSize};
}

LineMeasure measureLine(raster::TextRasterizer& text, const raster::FontSpec& font,
                        std::string_view line) {
    // An empty line is measured as a space so that it still has height.
    const std::string_view shown = line.empty() ? std::string_view(" ") : line;
    const raster::TextMetrics m = text.measure(font, shown);
    LineMeasure out{std::max(m.width, 1.0), m.ascent, m.descent};
    // When the whole line reports no height, its characters are measured one by one and the
    // largest values kept. What is still missing comes from the font's ascent or the font size: at
    // size 40, at worst 30 above the baseline and 1 below.
    if (out.ascent <= 0 && out.descent <= 0) {
        for (const std::string_view ch : characters(shown)) {
            const raster::TextMetrics cm = text.measure(font, ch);
            out.ascent = std::max(out.ascent, cm.ascent);
            out.descent = std::max(out.descent, cm.descent);
        }
    }
    if (out.ascent <= 0) out.ascent = m.font_ascent > 0 ? m.font_ascent : 0.75 * font.size;
    if (out.descent <= 0) out.descent = std::max(1.0, 0.02 * font.size);
    // std::max returns its first argument when that is NaN, so the minimum of 1 above does not
    // catch it.
    if (!std::isfinite(out.width)) out.width = 1;
    return out;
}

TextMeasure fallbackMeasure(const TextBlock& block) {
    const double pad = std::max(1.0, std::round(0.02 * block.fontSize));
    const LineMeasure m = noContextLine(block.fontSize);
    return {block.x,        block.y - m.ascent - pad, block.x + m.width, block.y + m.descent + pad,
            m.ascent + pad, m.descent + pad};
}

bool finite(const TextMeasure& m) {
    return std::isfinite(m.x1) && std::isfinite(m.y1) && std::isfinite(m.x2) &&
           std::isfinite(m.y2) && std::isfinite(m.baselineFromTop) &&
           std::isfinite(m.baselineToBottom);
}

}  // namespace

double lineHeight(double fontSize) {
    return 1.25 * fontSize;
}

// There is at least one line, even for empty content, and a trailing newline adds an empty last
// one: "a\n" gives "a" and "". The views point into the content.
std::vector<std::string_view> textLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = content.find('\n', start);
        lines.push_back(content.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Hyphens in the id are dropped, so "ab-12" gives "quillmoth-font-ab12".
std::string userFontFamilyName(std::string_view fontId) {
    std::string name = "quillmoth-font-";
    for (const char c : fontId) {
        if (c != '-') name += c;
    }
    return name;
}

std::string textFontFamily(std::optional<std::string_view> userFontId) {
    if (!userFontId) return "sans-serif";
    std::string family(1, '"');
    family.append(userFontFamilyName(*userFontId));
    family.append("\", sans-serif");
    return family;
}

raster::FontSpec textFont(const TextBlock& block) {
    return {textFontFamily(block.userFontId), block.fontSize, block.bold, block.italic};
}

// The box spans the highest top and lowest bottom of all lines plus padding. Without a rasterizer,
// two lines of size 20 at y = 100 have baselines 100 and 125, ascent 16, descent 4 and padding 1,
// so the box runs from 83 to 130. The last two fields, here 17 and 30, are both measured from the
// first baseline.
TextMeasure measureText(raster::TextRasterizer* text, const TextBlock& block) {
    const raster::FontSpec font = textFont(block);
    const double pad = std::max(1.0, std::round(0.02 * block.fontSize));
    const double step = lineHeight(block.fontSize);
    const auto lines = textLines(block.content);
    double top = INFINITY;
    double bottom = -INFINITY;
    double width = 1;
    double firstFromTop = 0.82 * block.fontSize;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double baseline = block.y + static_cast<double>(i) * step;
        const LineMeasure m =
            text != nullptr ? measureLine(*text, font, lines[i]) : noContextLine(block.fontSize);
        top = std::min(top, baseline - m.ascent - pad);
        bottom = std::max(bottom, baseline + m.descent + pad);
        width = std::max(width, m.width);
        if (i == 0) firstFromTop = m.ascent + pad;
    }
    const TextMeasure m{block.x, top, block.x + width, bottom, firstFromTop, bottom - block.y};
    // One field that is not finite discards the whole result in favour of a nominal box for a
    // single line.
    if (finite(m)) return m;
    TextBlock space = block;
    space.content = " ";
    return fallbackMeasure(space);
}

// Gives the widest line, at least 1, and ignores widths that are not finite.
double textWidth(raster::TextRasterizer* text, const TextBlock& block) {
    double width = 1;
    if (text == nullptr) return width;
    const raster::FontSpec font = textFont(block);
    for (const std::string_view line : textLines(block.content)) {
        const double w = text->measure(font, line.empty() ? std::string_view(" ") : line).width;
        if (std::isfinite(w)) width = std::max(width, w);
    }
    return width;
}

// The width allows an em on both sides: a line measured at 100 in size 20 counts as 142. A width
// that is not finite is estimated as one em per byte.
bool lineFitsTextImage(raster::TextRasterizer& text, const raster::FontSpec& font,
                       std::string_view line) {
    const raster::TextMetrics m = text.measure(font, line);
    const double em = std::abs(font.size);
    // Italic overhang and glyphs reaching past their advance stay within an em on either side.
    const double width =
        (std::isfinite(m.width) ? std::abs(m.width) : em * double(line.size())) + 2 * em + 2;
    const double ascent = std::isfinite(m.ascent) ? std::abs(m.ascent) : em;
    const double descent = std::isfinite(m.descent) ? std::abs(m.descent) : em;
    const double height = std::max(ascent + descent, em) + 2;
    // The area is tested as well, since a line may pass both side limits and still need too many
    // pixels.
    return width <= kMaxTextImageSide && height <= kMaxTextImageSide &&
           width * height <= kMaxTextImagePixels;
}

void drawText(raster::Canvas& canvas, raster::TextRasterizer& text, const TextBlock& block,
              raster::Rgb8 color) {
    const raster::FontSpec font = textFont(block);
    const raster::Paint paint = raster::Paint::solid(color);
    const double step = lineHeight(block.fontSize);
    const auto lines = textLines(block.content);
    // Only lines whose glyphs can reach the target are measured and drawn: glyphs, even stacked
    // marks, stay within four ems of their baseline and start at most an em before the line.
    const double reach = 4 * std::abs(block.fontSize) + 2;
    const raster::Rect visible = raster::local_target_bounds(canvas, reach);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double baseline = block.y + static_cast<double>(i) * step;
        // There is no test on the left, because a line that starts far outside may still run into
        // view.
        if (baseline < visible.y0 || baseline > visible.y1 || block.x > visible.x1) continue;
        if (lines[i].empty() || !lineFitsTextImage(text, font, lines[i])) continue;
        canvas.fill_text(text, font, lines[i], {block.x, baseline}, paint);
    }
}

// The font size scales with the box height, rounded to a whole number and never below 8: size 20
// in a box 50 high, dragged to 75, becomes 30. The corner opposite the handle stays in place, and
// any handle other than "se", "ne" or "sw" acts as the top left one.
TextResize resizeTextFromCorner(raster::TextRasterizer* text, const TextBlock& block,
                                double startFontSize, const TextMeasure& startBounds,
                                double newBoxHeight, std::string_view handle) {
    const double startHeight = startBounds.y2 - startBounds.y1;
    const double size = std::round(
        std::max(8.0, startFontSize * std::max(newBoxHeight, 1.0) / std::max(startHeight, 1.0)));
    TextBlock sized = block;
    sized.fontSize = size;
    // The text is measured again at the rounded size, since its box rarely matches the dragged one
    // exactly. The returned y is a baseline, which is why the baseline distances are applied to
    // the fixed edge.
    const TextMeasure m = measureText(text, sized);
    const double w = m.x2 - m.x1;
    const bool keepsLeft = handle == "se" || handle == "ne";
    const bool keepsTop = handle == "se" || handle == "sw";
    return {size, keepsLeft ? startBounds.x1 : startBounds.x2 - w,
            keepsTop ? startBounds.y1 + m.baselineFromTop : startBounds.y2 - m.baselineToBottom};
}

// Trims ASCII whitespace at both ends only; content that is entirely blank becomes "Text".
std::string committedTextContent(std::string_view content) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!content.empty() && space(content.front())) content.remove_prefix(1);
    while (!content.empty() && space(content.back())) content.remove_suffix(1);
    return content.empty() ? std::string("Text") : std::string(content);
}

// Counts UTF-8 characters and not bytes, so the cut never splits one: 24 characters stay whole, 25
// become 24 and an ellipsis.
std::string textLayerName(std::string_view content) {
    const auto chars = characters(content);
    if (chars.size() <= 24) return std::string(content);
    std::string name;
    for (std::size_t i = 0; i < 24; ++i) name += chars[i];
    name.append("\u2026");
    return name;
}

}  // namespace quillmoth::tools
