/*
 * Imports stamp and grain pictures for a brush, passing them around as data URLs, and derives the
 * versions in use. A file is accepted by its name, turned into a data URL and decoded once to
 * prove it works; the returned definition carries the settings that go with it. The source picture
 * is kept apart from the derived one, which is a quarter turn for stamps and a seamless tile for
 * grain, so the derived one can be made again when settings change. Failures detected here surface
 * as BrushImageError.
 */
#include "quillmoth/brush/brush_images.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::brush {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Largest picture side accepted from a file: keeps a hostile header from exhausting memory.
constexpr int kMaxImageSide = 8192;

void checkSize(const raster::Surface& image, const char* message) {
    if (image.empty() || image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
        throw BrushImageError(message);
    }
}

}  // namespace

bool isTiffFileName(std::string_view name) {
    const std::string n = lower(name);
    return endsWith(n, ".tif") || endsWith(n, ".tiff");
}

// Looks at the name only; whether the bytes decode is found out later by loadImage.
bool isStampImageFile(std::string_view name) {
    const std::string n = lower(name);
    return endsWith(n, ".png") || endsWith(n, ".jpg") || endsWith(n, ".jpeg") || isTiffFileName(n);
}

std::string readStampImage(std::string_view name, std::span<const std::uint8_t> bytes,
                           const TiffDecoder& decodeTiff) {
    const std::string n = lower(name);
    if (endsWith(n, ".png") || endsWith(n, ".jpg") || endsWith(n, ".jpeg")) {
        const char* type = endsWith(n, ".png") ? "image/png" : "image/jpeg";
        // PNG and JPEG bytes are embedded as they are, without decoding, so callers must still
        // pass the result to loadImage. TIFF is decoded below and encoded again as PNG.
        return std::string("data:") + type + ";base64," + raster::base64_encode(bytes);
    }
    if (!isTiffFileName(n)) throw BrushImageError("Use a PNG, JPG, or TIF stamp image.");
    if (!decodeTiff) throw BrushImageError("TIF stamp images must be decoded in the browser.");
    std::optional<raster::Surface> image = decodeTiff(bytes);
    if (!image || image->empty() || image->width() > kMaxImageSide ||
        image->height() > kMaxImageSide) {
        throw BrushImageError("Could not decode " + std::string(name) + ".");
    }
    return raster::png_data_url(*image);
}

raster::Surface loadImage(std::string_view dataUrl) {
    std::optional<raster::Surface> image = raster::decode_data_url(dataUrl);
    if (!image) throw BrushImageError("Failed to load stamp image.");
    checkSize(*image, "Failed to load stamp image.");
    // The move is needed to avoid a copy, as the contents of an optional are not moved out
    // implicitly on return.
    return std::move(*image);
}

// The result keeps the input's width and height, so a picture that is not square loses what turns
// past the edges.
raster::Surface rotateQuarterTurn(const raster::Surface& image) {
    const int w = image.width();
    const int h = image.height();
    raster::Surface out(w, h);
    // Clockwise on screen (y grows downwards): (x, y) -> (-y, x), about the centre.
    const raster::Transform turn{0, 1, -1, 0, w / 2.0 + h / 2.0, h / 2.0 - w / 2.0};
    raster::draw_image(out.view(), image.view(), turn,
                       {raster::BlendMode::source_over, 1, raster::Sampling::nearest});
    return out;
}

std::string rotateStampImage(std::string_view dataUrl) {
    return raster::png_data_url(rotateQuarterTurn(loadImage(dataUrl)));
}

SeamlessOptions seamlessOptionsOf(const BrushDefinition& d) {
    // Filled by position, so the order here must follow the members of SeamlessOptions.
    return {d.grainTileScale,        d.grainTileRotate,        d.grainTileBorderOverlap,
            d.grainTileMaskHardness, d.grainTileMirrorOverlap, d.grainTilePyramidBlending};
}

// Fades the pixels near each border into pixels from half a picture away. Opposite borders then
// take their colour from neighbouring places in the middle: at width 100 without mirroring, column
// 0 reads column 50 and column 99 reads column 49. Sizes below 1 or a buffer that is too short
// leave the pixels unchanged.
void seamlessBlendPass(std::span<std::uint8_t> rgba, int width, int height, double strength,
                       double overlap, double hardness, bool mirror) {
    if (width < 1 || height < 1 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        return;
    }
    // Blending reads from this copy, because a partner pixel may already have been overwritten in
    // `rgba`.
    const std::vector<std::uint8_t> input(rgba.begin(), rgba.end());
    // The band is at most half the side and at least one pixel, which keeps edge from dividing by
    // zero. Width 200 with overlap 20 gives 20 pixels.
    const int bx = std::max(1, static_cast<int>(std::floor(width * 0.5 * overlap / 100)));
    const int by = std::max(1, static_cast<int>(std::floor(height * 0.5 * overlap / 100)));
    // Runs from 0.2 to 2 for hardness 0 to 100. At a quarter of the band the weight is about 0.94
    // at hardness 0 and 0.56 at 100, so a higher value fades out sooner.
    const double exponent = 0.2 + 1.8 * hardness / 100;
    const auto partner = [mirror](int c, int n) {
        const int shifted = c + n / 2;
        if (!mirror) return shifted % n;
        int r = shifted % (2 * n);
        if (r < 0) r += 2 * n;
        // Mirroring folds back where the plain shift wraps round: of 100 columns, 70 shifts to 120
        // and reads 79 instead of 20.
        if (r >= n) r = 2 * n - r - 1;
        return std::clamp(r, 0, n - 1);
    };
    const auto edge = [](int c, int n, int band) {
        if (c < band) return static_cast<double>(c) / band;
        if (c >= n - band) return static_cast<double>(n - 1 - c) / band;
        return 1.0;
    };
    for (int y = 0; y < height; ++y) {
        const double fy = edge(y, height, by);
        const int py = partner(y, height);
        for (int x = 0; x < width; ++x) {
            // The nearer border decides, so corners blend as strongly as the sides; a distance of
            // 1 lies outside both bands and stays untouched.
            const double d = std::min(edge(x, width, bx), fy);
            if (d >= 1) continue;
            const double w = math::pow(1 - d, exponent) * strength;
            const std::size_t own = (static_cast<std::size_t>(y) * width + x) * 4;
            const std::size_t other =
                (static_cast<std::size_t>(py) * width + partner(x, width)) * 4;
            for (int c = 0; c < 4; ++c) {
                const double v = input[own + c] * (1 - w) + input[other + c] * w;
                rgba[own + c] =
                    static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
            }
        }
    }
}

raster::Surface makeSeamlessSurface(const raster::Surface& image, const SeamlessOptions& o) {
    const double s = std::clamp(o.scale, 25.0, 400.0) / 100;
    const int w = std::max(1, static_cast<int>(std::floor(image.width() * s + 0.5)));
    const int h = std::max(1, static_cast<int>(std::floor(image.height() * s + 0.5)));
    // Checked before anything is allocated: a side of 4000 at scale 400 would become 16000 and is
    // refused.
    if (w > kMaxImageSide || h > kMaxImageSide) {
        throw BrushImageError("Could not create seamless texture canvas.");
    }
    const double theta = o.rotate * math::kPi / 180;
    const double c = std::fabs(math::cos(theta));
    const double sn = std::fabs(math::sin(theta));
    // Enlarges the picture until the bounding box of its turned shape is at least as large as the
    // tile. For 200 × 100 turned by 90 degrees the box is 100 × 200, so k is 2.
    const double k =
        std::max({1.0, w / std::max(1.0, w * c + h * sn), h / std::max(1.0, w * sn + h * c)});
    raster::Surface tile(w, h);
    // The calls act on a point from last to first: scale the picture, centre it on the origin,
    // rotate, then move it to the middle of the tile.
    const raster::Transform map = raster::Transform::translation(w / 2.0, h / 2.0)
                                      .pre_rotate(theta)
                                      .pre_translate(-w * k / 2, -h * k / 2)
                                      .pre_scale(w * k / image.width(), h * k / image.height());
    raster::draw_image(tile.view(), image.view(), map);
    // The pass mixes straight-alpha bytes, so reading here and rebuilding at the end must name the
    // same alpha form.
    std::vector<std::uint8_t> pixels =
        raster::read_pixels(tile.view(), tile.bounds(), raster::AlphaForm::straight);
    seamlessBlendPass(pixels, w, h, 1, o.borderOverlap, o.maskHardness, o.mirrorOverlap);
    if (o.pyramidBlending) {
        // A weaker second pass over the first one's result, with a wider band and a lower
        // exponent: overlap 20 becomes 25 and hardness 60 becomes 33.
        seamlessBlendPass(pixels, w, h, 0.45, std::clamp(o.borderOverlap * 1.25, 0.0, 100.0),
                          std::clamp(o.maskHardness * 0.55, 0.0, 100.0), o.mirrorOverlap);
    }
    return raster::Surface::from_pixels(w, h, pixels, raster::AlphaForm::straight);
}

std::string makeSeamlessTexture(std::string_view dataUrl, const SeamlessOptions& options) {
    return raster::png_data_url(makeSeamlessSurface(loadImage(dataUrl), options));
}

StampImport importStampImage(const BrushDefinition& definition, std::string_view name,
                             std::span<const std::uint8_t> bytes, const TiffDecoder& decodeTiff) {
    if (!isStampImageFile(name)) throw BrushImageError("Use a PNG, JPG, or TIF stamp image.");
    StampImport out;
    out.source = readStampImage(name, bytes, decodeTiff);
    out.definition = definition;
    out.definition.tipShape = "image";
    out.definition.shapeRotation = 100;
    if (out.definition.spacing == 0) out.definition.spacing = 120;
    // Must be set before stampImageInUse, which reads it to decide on the quarter turn.
    out.definition.rotateStamp90 = isTiffFileName(name);
    out.inUse = stampImageInUse(out.source, out.definition);
    // For PNG and JPEG this is the first decode, so a broken file throws here instead of being
    // returned.
    loadImage(out.inUse);  // must decode
    return out;
}

std::string stampImageInUse(std::string_view source, const BrushDefinition& definition) {
    return definition.rotateStamp90 ? rotateStampImage(source) : std::string(source);
}

// Undoes only the tip shape and the turn; spacing and rotation set by the import stay.
BrushDefinition removeStampImage(const BrushDefinition& definition) {
    BrushDefinition d = definition;
    if (d.tipShape == "image") d.tipShape = "round";
    d.rotateStamp90 = false;
    return d;
}

GrainPhotoImport importGrainPhoto(const BrushDefinition& definition, std::string_view name,
                                  std::span<const std::uint8_t> bytes,
                                  const TiffDecoder& decodeTiff) {
    if (!isStampImageFile(name)) throw BrushImageError("Use a PNG, JPG, or TIF photo.");
    GrainPhotoImport out;
    try {
        out.photo = readStampImage(name, bytes, decodeTiff);
        // Decoded only to prove that it works. Any failure in this block is reported under one
        // message, while a wrong file type keeps its own from above.
        loadImage(out.photo);
    } catch (const BrushImageError&) {
        throw BrushImageError("Failed to load grain photo.");
    }
    const BrushDefinition defaults;
    out.definition = definition;
    out.definition.texture = "grain";
    // Raises a weak texture to 70 and leaves a stronger one alone: 40 becomes 70, 90 stays.
    out.definition.textureAmount = std::max(70.0, out.definition.textureAmount);
    out.definition.grainAutoRepeat = false;
    out.definition.grainTileScale = defaults.grainTileScale;
    out.definition.grainTileRotate = defaults.grainTileRotate;
    out.definition.grainTileBorderOverlap = defaults.grainTileBorderOverlap;
    out.definition.grainTileMaskHardness = defaults.grainTileMaskHardness;
    out.definition.grainTileMirrorOverlap = defaults.grainTileMirrorOverlap;
    out.definition.grainTilePyramidBlending = defaults.grainTilePyramidBlending;
    // With auto repeat off the photo itself is the grain, just as grainImageFor would return.
    out.grainImage = out.photo;
    return out;
}

// Give it the original photo, not an earlier result, or scaling and blending would pile up with
// each change of the options.
std::string grainImageFor(std::string_view photo, const BrushDefinition& definition) {
    if (!definition.grainAutoRepeat) return std::string(photo);
    try {
        return makeSeamlessTexture(photo, seamlessOptionsOf(definition));
    } catch (const BrushImageError&) {
        throw BrushImageError("Failed to process grain photo.");
    }
}

// Changes settings only; the picture has to be made again with grainImageFor. Switching off keeps
// the texture and its amount.
BrushDefinition setGrainAutoRepeat(const BrushDefinition& definition, bool on) {
    BrushDefinition d = definition;
    d.grainAutoRepeat = on;
    if (on) {
        d.texture = "grain";
        d.textureAmount = std::max(70.0, d.textureAmount);
    }
    return d;
}

BrushDefinition removeGrainPhoto(const BrushDefinition& definition) {
    BrushDefinition d = definition;
    d.grainAutoRepeat = false;
    return d;
}

}  // namespace quillmoth::brush
