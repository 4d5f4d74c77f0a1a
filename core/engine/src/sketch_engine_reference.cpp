// Reference images: importing, placing, moving, and the paper under them.
#include <algorithm>
#include <cmath>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/image_draw.hpp"

namespace quillmoth::engine {

namespace {

// Turns an imported picture into a reference layer beneath the drawing layers and makes the paper
// see-through while a reference is present. A data URL passes through decodeImage, which may
// answer at once or later; the continuation then either inserts a layer into the current stack or
// replaces the stack with a new one. Moving a reference runs as begin, updates and commit, with
// pendingReferenceBase_ holding the earlier state until the commit. Decoded pictures are shared by
// the placements that use them, while decodedImages_ refers to them only weakly.
constexpr const char* kImageLoadFailed = "Failed to load image";

// Rounded n / d for n >= 0, d > 0.
std::uint32_t roundDiv(std::uint32_t n, std::uint32_t d) {
    // Adding d before the division rounds halves up: 7 / 2 becomes (14 + 2) / 4 = 4. The largest n
    // used here is 255 × 255, so the sum fits 32 bits.
    return (2 * n + d) / (2 * d);
}

// The image scaled to cover the whole document, centred, cropped by the document edges.
ReferencePlacement coverPlacement(const std::string& dataUrl, double imageWidth, double imageHeight,
                                  int width, int height) {
    // The larger ratio makes both sides reach the edges. A 100 × 50 picture in a 200 × 200
    // document gets max(2, 4) = 4, is drawn 400 × 200 and starts at x = -100, y = 0.
    const double scale = std::max(width / imageWidth, height / imageHeight);
    const double drawnWidth = imageWidth * scale;
    const double drawnHeight = imageHeight * scale;
    return {dataUrl, (width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight,
            nullptr};
}

// Turns white paper transparent and keeps what is darker than it, in straight colour: with
// m = min(r, g, b) and k = 255 − m, colours become (c − m) × 255 / k and alpha a × k / 255.
void makePaperTransparent(raster::Surface& surface) {
    std::uint8_t* p = surface.bytes().data();
    const std::size_t count = surface.bytes().size() / 4;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        if (p[3] == 0) continue;
        // The formula works on straight colour, but the surface stores premultiplied bytes, so
        // each pixel is converted here and back again below.
        const raster::Rgba8 s = raster::unpremultiply({p[0], p[1], p[2], p[3]});
        const std::uint32_t m = std::min({s.r, s.g, s.b});
        const std::uint32_t k = 255 - m;
        // Pure white has nothing darker to keep, and the divisions below would be by zero.
        if (k == 0) {
            p[0] = p[1] = p[2] = p[3] = 0;
            continue;
        }
        // Opaque (200, 100, 100) has m = 100 and k = 155: red becomes 100 × 255 / 155, rounded to
        // 165, green and blue become 0, and alpha becomes 155. Laid over white this shows the
        // original colour again.
        const auto channel = [m, k](std::uint8_t c) {
            return static_cast<std::uint8_t>(
                std::min<std::uint32_t>(255, roundDiv((c - m) * 255, k)));
        };
        const raster::Rgba8 straight{channel(s.r), channel(s.g), channel(s.b),
                                     static_cast<std::uint8_t>(roundDiv(s.a * k, 255))};
        const raster::Rgba8 out = raster::premultiply(straight);
        p[0] = out.r;
        p[1] = out.g;
        p[2] = out.b;
        p[3] = out.a;
    }
}

bool isFinite(const ReferencePlacement& place) {
    return std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.width) &&
           std::isfinite(place.height);
}

bool samePlacement(const std::optional<ReferencePlacement>& a,
                   const std::optional<ReferencePlacement>& b) {
    // Two absent placements count as the same, one absent as different. The data URL and the
    // picture are not compared, only position and size.
    if (!a || !b) return a.has_value() == b.has_value();
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

}  // namespace

std::shared_ptr<const raster::Surface> SketchEngine::cachedImage(const std::string& dataUrl) {
    // Each lookup sweeps out pictures that no longer have an owner, so their data URLs do not pile
    // up as keys.
    std::erase_if(decodedImages_, [](const auto& entry) { return entry.second.expired(); });
    const auto cached = decodedImages_.find(dataUrl);
    return cached == decodedImages_.end() ? nullptr : cached->second.lock();
}

// A const method cannot sweep, so it skips the expired entries while counting.
std::size_t SketchEngine::decodedImageCount() const {
    return static_cast<std::size_t>(
        std::count_if(decodedImages_.begin(), decodedImages_.end(),
                      [](const auto& entry) { return !entry.second.expired(); }));
}

void SketchEngine::decodeImage(const std::string& dataUrl, bool cache,
                               std::function<void(std::shared_ptr<const raster::Surface>)> done) {
    // The cache is consulted whatever the flag says; the flag only decides whether a new picture
    // is stored. Here and for PNG or JPEG data, done runs before this method returns, so callers
    // must not assume a later call.
    if (auto cached = cachedImage(dataUrl)) {
        done(std::move(cached));
        return;
    }
    // Holding dataUrl by reference is fine only because this helper is used before the method
    // returns. The decoder callback below takes its own copy.
    const auto keep = [this, cache, &dataUrl](std::shared_ptr<const raster::Surface> image) {
        if (cache && image) decodedImages_[dataUrl] = image;
        return image;
    };
    const auto parsed = raster::parse_data_url(dataUrl);
    if (parsed && (raster::is_png(parsed->bytes) || raster::is_jpeg(parsed->bytes))) {
        // The core's own decoders have the last word on these formats: a file they refuse
        // (damaged, or too large) is not handed to a decoder that might read it anyway.
        auto decoded = raster::decode_image(parsed->bytes);
        done(decoded ? keep(std::make_shared<const raster::Surface>(std::move(*decoded)))
                     : nullptr);
        return;
    }
    imageDecoder_.decode(dataUrl, [this, alive = std::weak_ptr<bool>(alive_), dataUrl, cache,
                                   done = std::move(done)](std::optional<DecodedImage> decoded) {
        // The answer may come after the engine is gone, so the token is checked before any member
        // is touched. In that case done is not called at all.
        const auto token = alive.lock();
        if (!token || !*token) return;
        if (!decoded || !raster::image_size_allowed(decoded->width, decoded->height)) {
            done(nullptr);
            return;
        }
        std::shared_ptr<const raster::Surface> image;
        // An exception while building the surface is reported as a null picture, so the caller
        // still gets its answer.
        try {
            image = std::make_shared<const raster::Surface>(raster::Surface::from_pixels(
                decoded->width, decoded->height, decoded->rgba, raster::AlphaForm::straight));
        } catch (const std::exception&) {
            done(nullptr);
            return;
        }
        // The map entry does not keep the picture alive; it lasts as long as a placement or
        // another holder owns it.
        if (cache) decodedImages_[dataUrl] = image;
        done(std::move(image));
    });
}

void SketchEngine::drawReference(LayerRecord& layer, const raster::Surface& image) {
    // Cleared first, so a missing placement or an empty picture leaves a blank canvas. The empty
    // check also prevents dividing by a zero size below.
    layer.canvas->clear();
    if (!layer.referenceImage || image.empty()) return;
    const ReferencePlacement& place = *layer.referenceImage;
    // Scales by placed size over picture size, then shifts by the placement's corner: a picture
    // 400 wide placed 200 wide is scaled by 0.5.
    const raster::Transform transform{place.width / image.width(),   0,       0,
                                      place.height / image.height(), place.x, place.y};
    raster::draw_image(*layer.canvas, image, transform);
}

std::string SketchEngine::referenceName() const {
    const auto taken = [this](const std::string& name) {
        return std::any_of(layers_.begin(), layers_.end(),
                           [&name](const LayerRecord& layer) { return layer.name == name; });
    };
    if (!taken("Reference")) return "Reference";
    // Takes the lowest free number, so gaps are filled: with "Reference" and "Reference 3" in use,
    // the result is "Reference 2". The loop ends because the stack is finite.
    for (int n = 2;; ++n) {
        std::string name = "Reference " + std::to_string(n);
        if (!taken(name)) return name;
    }
}

void SketchEngine::restorePaper() {
    const bool referenceLeft = std::any_of(layers_.begin(), layers_.end(),
                                           [](const LayerRecord& l) { return l.isReference; });
    // While any reference is left the paper must stay see-through.
    if (referenceLeft) return;
    for (auto& layer : layers_) {
        if (!layer.isBackground) continue;
        // White under the existing pixels (destination-over): c + 255 − a, alpha 255.
        std::uint8_t* p = layer.canvas->bytes().data();
        const std::size_t count = layer.canvas->bytes().size() / 4;
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            // Premultiplied colour is at most its alpha, so the sums cannot pass 255. A pixel
            // (100, 0, 0) with alpha 155 gets 100 added to each channel and becomes opaque (200,
            // 100, 100).
            const std::uint8_t under = static_cast<std::uint8_t>(255 - p[3]);
            p[0] = static_cast<std::uint8_t>(p[0] + under);
            p[1] = static_cast<std::uint8_t>(p[1] + under);
            p[2] = static_cast<std::uint8_t>(p[2] + under);
            p[3] = 255;
        }
        uploadLayer(layer);
        refreshThumbnail(layer);
    }
}

void SketchEngine::decodeImportedImage(const ImportedImage& image, Completion done,
                                       ImportedImageUse use) {
    // On failure use does not run and done receives the message, if there is a done. On success
    // done is handed to use, which calls it when its own work is complete.
    decodeImage(image.imageDataUrl, true,
                [done = std::move(done),
                 use = std::move(use)](std::shared_ptr<const raster::Surface> decoded) {
                    if (!decoded) {
                        if (done) done(kImageLoadFailed);
                        return;
                    }
                    use(std::move(decoded), done);
                });
}

LayerRecord SketchEngine::makeReferenceLayer(std::string id, std::string name,
                                             const ImportedImage& image,
                                             std::shared_ptr<const raster::Surface> decoded) {
    LayerRecord layer = makeLayerForOverwrite(std::move(id), std::move(name));
    layer.isReference = true;
    // The size the import gave, unless it is no size or so small or large that the placement
    // would not be a finite number (it is saved and must read back the same).
    ReferencePlacement place =
        coverPlacement(image.imageDataUrl, image.imageWidth, image.imageHeight, width_, height_);
    // Written as a negated test so that NaN also falls back to the decoded size.
    if (!(image.imageWidth > 0 && image.imageHeight > 0) || !isFinite(place)) {
        place = coverPlacement(image.imageDataUrl, decoded->width(), decoded->height(), width_,
                               height_);
    }
    // The placement owns the picture, which keeps the cache entry alive and lets later moves
    // redraw without decoding again.
    place.picture = std::move(decoded);
    layer.referenceImage = std::move(place);
    drawReference(layer, *layer.referenceImage->picture);
    uploadLayer(layer);
    return layer;
}

void SketchEngine::addReference(const ImportedImage& image, Completion done) {
    // The callback copies the import because decoding may finish after this method has returned.
    // The stack is examined inside it, as it stands when the picture is ready.
    decodeImportedImage(
        image, std::move(done),
        [this, image](std::shared_ptr<const raster::Surface> decoded, const Completion& finish) {
            const bool first = std::none_of(layers_.begin(), layers_.end(),
                                            [](const LayerRecord& l) { return l.isReference; });
            const auto background =
                std::find_if(layers_.begin(), layers_.end(),
                             [](const LayerRecord& l) { return l.isBackground; });
            const bool clearsPaper = first && background != layers_.end();
            // Clearing the paper rewrites the background's pixels in place, so its id is named to
            // captureStack before that.
            const StackCapture capture =
                clearsPaper ? captureStack({background->id}) : captureStack();

            LayerRecord layer =
                makeReferenceLayer(newLayerId(), referenceName(), image, std::move(decoded));
            refreshThumbnail(layer);

            if (clearsPaper) {
                for (auto& existing : layers_) {
                    if (!existing.isBackground) continue;
                    makePaperTransparent(*existing.canvas);
                    uploadLayer(existing);
                    refreshThumbnail(existing);
                }
            }
            // The new reference goes above older references and beneath everything else: [ref,
            // paper, ink] becomes [ref, new, paper, ink].
            const auto lowest = std::find_if(layers_.begin(), layers_.end(),
                                             [](const LayerRecord& l) { return !l.isReference; });
            const std::string id = layer.id;
            layers_.insert(lowest, std::move(layer));
            activeLayerId_ = id;
            pushStack(capture);
            notify(EngineEvent::layersChanged);
            requestRender();
            if (finish) finish(std::nullopt);
        });
}

void SketchEngine::beginReferenceTransform(std::string_view layerId) {
    const LayerRecord* layer = findLayer(layerId);
    // A second begin keeps the first capture, so the commit still compares with the true start.
    if (layer == nullptr || !layer->isReference || pendingReferenceBase_) return;
    pendingReferenceBase_ = captureStack({layer->id});
}

void SketchEngine::updateReferencePlacement(std::string_view layerId, const PlacementBox& box) {
    LayerRecord* layer = mutableLayer(layerId);
    if (layer == nullptr || !layer->isReference || !layer->referenceImage) return;
    // Works on a copy, so a refused box leaves the layer untouched.
    ReferencePlacement moved = *layer->referenceImage;
    // The corners may come in either order. From (120, 40) to (100, 43) the result is x = 100, y =
    // 40, width 20, and height raised from 3 to 8.
    moved.x = std::min(box.x1, box.x2);
    moved.y = std::min(box.y1, box.y2);
    moved.width = std::max(8.0, std::fabs(box.x2 - box.x1));
    moved.height = std::max(8.0, std::fabs(box.y2 - box.y1));
    // A box whose size overflows (or that holds no number) cannot be saved as it is: ignored.
    if (!isFinite(moved)) return;
    // Covers an update without a begin. It must come before the new placement is stored, or the
    // commit would see no change.
    if (!pendingReferenceBase_) pendingReferenceBase_ = captureStack({layer->id});
    *layer->referenceImage = std::move(moved);
    if (layer->referenceImage->picture) {
        drawReference(*layer, *layer->referenceImage->picture);
    } else {
        layer->canvas->clear();
    }
    bumpRevision(*layer);
    uploadLayer(*layer);
    requestRender();
}

void SketchEngine::commitReferenceTransform() {
    if (pendingReferenceBase_) {
        // Taken out and the slot emptied before pushing, so the next transform starts with its own
        // capture.
        const StackCapture base = std::move(*pendingReferenceBase_);
        pendingReferenceBase_.reset();
        // A drag that ends where it began adds no history step, and a layer removed in the
        // meantime is skipped.
        const bool moved =
            std::any_of(base.metas.begin(), base.metas.end(), [this](const LayerMeta& before) {
                const LayerRecord* now = findLayer(before.id);
                return now != nullptr && !samePlacement(before.referenceImage, now->referenceImage);
            });
        if (moved) pushStack(base);
    }
    // Updates do not touch the thumbnail during the drag; it is redrawn once here, for the active
    // layer.
    LayerRecord* active = mutableLayer(activeLayerId_);
    if (active != nullptr && active->isReference) refreshThumbnail(*active);
    notify(EngineEvent::layersChanged);
}

void SketchEngine::applyReference(const ImportedImage& image, Completion done) {
    decodeImportedImage(
        image, std::move(done),
        [this, image](std::shared_ptr<const raster::Surface> decoded, const Completion& finish) {
            // Runs only once the picture has decoded, so a failed import leaves the current
            // document as it was.
            emptyStackForLoad();
            std::vector<LayerRecord> stack;
            stack.push_back(makeReferenceLayer("layer-1", "Reference", image, std::move(decoded)));
            LayerRecord background = makeLayer("layer-2", "Background");
            background.isBackground = true;
            uploadLayer(background);
            stack.push_back(std::move(background));
            // The background lies above the reference and becomes the active layer.
            adoptStack(std::move(stack), "layer-2");
            if (finish) finish(std::nullopt);
        });
}

}  // namespace quillmoth::engine
