#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmoth/brush/brush_definition.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/brush/layer_compositor.hpp"
#include "quillmoth/engine/collab/remote_document.hpp"
#include "quillmoth/engine/document_size.hpp"
#include "quillmoth/engine/edit_history.hpp"
#include "quillmoth/engine/frame_scheduler.hpp"
#include "quillmoth/engine/image_decoder.hpp"
#include "quillmoth/engine/layer.hpp"
#include "quillmoth/engine/liquify_session.hpp"
#include "quillmoth/engine/liquify_stamp_loop.hpp"
#include "quillmoth/engine/no_context_text_rasterizer.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/render_region.hpp"
#include "quillmoth/engine/selection_state.hpp"
#include "quillmoth/engine/stack_capture.hpp"
#include "quillmoth/engine/strokes/mirror.hpp"
#include "quillmoth/engine/strokes/pointer_input.hpp"
#include "quillmoth/engine/surface_pool.hpp"
#include "quillmoth/engine/tools/pointer_tool_state.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/text.hpp"
#include "quillmoth/tools/box_geometry.hpp"
#include "quillmoth/tools/snapping.hpp"

namespace quillmoth::engine {

class StrokeController;
class LiquifyPointer;
class RemoteStrokes;
class StrokeSettling;
struct CompletedCollabStroke;

// What the engine needs of its platform. The compositor is owned by the engine; the other ports
// must outlive it. Without a text rasterizer, text measures and draws as where no drawing context
// exists (NoContextTextRasterizer).
struct EnginePorts {
    std::unique_ptr<brush::LayerCompositor> compositor;
    FrameScheduler& scheduler;
    ImageDecoder& imageDecoder;
    RandomSource& random;
    raster::TextRasterizer* textRasterizer = nullptr;
};

// An imported image file: its data URL and its natural size.
struct ImportedImage {
    std::string imageDataUrl;
    double imageWidth = 0;
    double imageHeight = 0;
};

// Two opposite corners of a box in document pixels.
struct PlacementBox {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// Sends one live event (name and JSON payload) to the other participants of a session.
using BroadcastFunction = std::function<void(const std::string& event, const nlohmann::json&)>;
// Ends an asynchronous operation: nothing on success, else the error text.
using Completion = std::function<void(std::optional<std::string> error)>;
using ChangeCallback = std::function<void()>;

// What a change callback is told of (see SketchEngine::setListener).
enum class EngineEvent {
    layersChanged,
    historyChanged,
    selectionChanged,
    dirty,
    textEditRequested,
    toolStateChanged,
};

// Draws a vector (text or shape) layer's record into its cleared surface. The text and shape
// tools install it; without one, vector layers stay empty.
using VectorLayerPainter = std::function<void(const LayerMeta& layer, raster::SurfaceView)>;

// One open sketch: the layer stack, its surfaces and textures, the edit history and the live
// broadcast. Single-threaded; asynchronous operations resume through the ports.
class SketchEngine {
  public:
    // Makes the blank document: one white "Background" layer, id "layer-1", active. Throws
    // DocumentSizeError for a size beyond kMaxDocumentSide before taking any memory.
    SketchEngine(int width, int height, EnginePorts ports);
    ~SketchEngine();
    SketchEngine(const SketchEngine&) = delete;
    SketchEngine& operator=(const SketchEngine&) = delete;

    // ---- Document state (read-only) ----
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<LayerRecord>& layers() const { return layers_; }
    const std::string& activeLayerId() const { return activeLayerId_; }
    int layerCounter() const { return layerCounter_; }
    const LayerRecord* activeLayer() const;
    const LayerRecord* findLayer(std::string_view id) const;
    const LayerRecord* selectedTextLayer() const;
    const LayerRecord* selectedShapeLayer() const;
    bool canUndo() const;
    bool canRedo() const;
    bool isDrawing() const;
    bool collabActive() const { return collabUserId_.has_value() && bool(collabBroadcast_); }
    const EditHistory& history() const { return history_; }
    bool destroyed() const { return destroyed_; }
    // Decoded reference images still held by a layer or a history entry.
    std::size_t decodedImageCount() const;
    // How many frames the compositor has drawn.
    std::size_t compositeCount() const { return compositeCount_; }
    brush::LayerCompositor* compositor() { return compositor_.get(); }
    // Measures and draws the lines of text layers.
    raster::TextRasterizer& textRasterizer() { return *textRasterizer_; }

    // ---- Tool state (set by the editor; every setter, the engine's own changes included, ends
    // with `onToolStateChanged`) ----
    const std::string& tool() const { return tool_; }
    void setTool(std::string tool);
    const std::array<int, 3>& colorRgb() const { return colorRgb_; }
    void setColorRgb(const std::array<int, 3>& rgb);
    double brushSize() const { return brushSize_; }
    void setBrushSize(double size);
    // A fraction, 0..1.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    double hardness() const { return hardness_; }
    void setHardness(double hardness);
    // The library brush the `brush` tool draws with (sent with its live strokes).
    const std::optional<std::string>& brushId() const { return brushId_; }
    void setBrushId(std::optional<std::string> id);
    // The select, shape and text tools' modes.
    const ToolModes& toolModes() const { return toolModes_; }
    void setToolModes(ToolModes modes);
    // The custom brush the `brush` tool draws with and its decoded pictures (either may be
    // missing).
    const std::optional<brush::BrushDefinition>& brushDefinition() const {
        return brushDefinition_;
    }
    const std::shared_ptr<const raster::Surface>& brushStamp() const { return brushStamp_; }
    const std::shared_ptr<const raster::Surface>& brushGrain() const { return brushGrain_; }
    const std::optional<std::string>& selectedTextLayerId() const { return selectedTextLayerId_; }
    const std::optional<std::string>& selectedShapeLayerId() const { return selectedShapeLayerId_; }
    const std::optional<FloatingMarquee>& marquee() const { return marquee_; }
    const std::optional<DrawingSelection>& drawingSelection() const { return drawingSelection_; }
    // The select, shape and text tools' drags in progress (the page draws the previews from
    // them), and the clipboard.
    const PointerToolState& pointerTools() const { return pointerTools_; }
    const std::optional<ClipboardEntry>& clipboard() const { return clipboard_; }
    // Set when a press asks the page to open the text editor; `textEditRequested` tells it.
    const std::optional<TextEditRequest>& textEditRequest() const { return textEditRequest_; }
    void clearTextEditRequest() { textEditRequest_.reset(); }

    // ---- Live session ----
    // The session is active while both the user id and the broadcast are set.
    const std::optional<std::string>& collabUserId() const { return collabUserId_; }
    void setCollabUserId(std::optional<std::string> userId) { collabUserId_ = std::move(userId); }
    void setCollabBroadcast(BroadcastFunction broadcast) {
        collabBroadcast_ = std::move(broadcast);
    }
    // A brush of the session (the host's records merged with the user's own) and the decoded
    // stamp of one with an image tip (none without): what remote brush strokes draw with.
    void setCollabBrush(const std::string& brushId, brush::BrushDefinition definition,
                        std::shared_ptr<const raster::Surface> stamp);
    void forgetCollabBrush(const std::string& brushId);
    // A `stroke:begin`, `stroke:points`, `stroke:end` or `stroke:cancel` of another participant,
    // drawn beside any local stroke; nothing goes on the local history.
    void applyCollabStroke(std::string_view event, const nlohmann::json& payload);
    // A finished remote stroke's layer and tile diff (for its undo and redo), if still known.
    const CompletedCollabStroke* completedCollabStroke(const std::string& strokeId) const;
    // ---- Strokes settling in one order on every participant ----
    // The settling windows of the layers, which local and remote strokes join as they finish.
    StrokeSettling& strokeSettling() { return *settling_; }
    const StrokeSettling& strokeSettling() const { return *settling_; }
    // ---- Other participants' text, shape, layer and history events ----
    // Checked field by field and ignored when malformed; nothing goes on the local history. A
    // layer picture decodes asynchronously: `done` runs once the event has been applied.
    void applyCollabText(std::string_view event, const nlohmann::json& payload);
    void applyCollabShape(std::string_view event, const nlohmann::json& payload);
    void applyCollabLayer(std::string_view event, const nlohmann::json& payload,
                          ChangeCallback done = {});
    void applyCollabHistory(std::string_view event, const nlohmann::json& payload,
                            ChangeCallback done = {});
    // `remoteDeletedLayers` and `remoteClearCheckpoint`.
    const RemoteDocumentState& remoteDocument() const { return remoteDocument_; }

    // ---- Change callbacks ----
    // Runs `callback` after every change of the kind; an empty one stops the calls.
    void setListener(EngineEvent event, ChangeCallback callback);

    // Replaces how vector layers are drawn from their records.
    void setVectorLayerPainter(VectorLayerPainter painter) {
        vectorLayerPainter_ = std::move(painter);
    }

    // ---- Layer operations ----
    void addLayer();
    void removeLayer(std::string_view layerId);
    void toggleLayerVisibility(std::string_view layerId);
    void renameLayer(std::string_view layerId, std::string_view name);
    void reorderLayer(std::string_view movedLayerId, std::string_view targetLayerId);
    void setLayerOpacity(std::string_view layerId, double value, bool gesture = false);
    void setActiveLayer(std::string_view layerId);
    void clearAll();
    void addReference(const ImportedImage& image, Completion done = {});
    void beginReferenceTransform(std::string_view layerId);
    void updateReferencePlacement(std::string_view layerId, const PlacementBox& box);
    void commitReferenceTransform();
    void applyReference(const ImportedImage& image, Completion done = {});

    void rememberPreTextActiveLayer();
    void rememberPreShapeActiveLayer();
    void restoreActiveLayerAfterText();
    void restoreActiveLayerAfterShape();

    // ---- Content ----
    // Throws std::runtime_error "toBlob failed" when a layer cannot be encoded.
    std::string serializeDocument() const;
    void loadDocument(const std::string& content, Completion done = {});

    // ---- Pictures ----
    // White, then every visible layer with opacity above 0 at its opacity, bottom to top.
    raster::Surface compositeCanvas() const;
    // The composite encoded as "image/" + type ("png", "jpeg"); nothing for a type the core does
    // not encode (WebP is encoded by the page).
    std::optional<std::vector<std::uint8_t>> exportBlob(std::string_view type) const;
    std::string layerPixelsDataUrl(std::string_view layerId) const;
    // Schedules a composite of the whole display.
    void requestRender();
    // Schedules a composite that redraws only `rect` (document pixels) unless something asked for
    // the whole display: how strokes show the tiles they touched.
    void requestRenderRect(const raster::PixelRect& rect);
    void destroy();

    // ---- Fill ----
    // Floods the layer at (floor(x), floor(y)) with the current colour; one undo step and a live
    // event when pixels changed. False for a missing, text or shape layer.
    bool performFill(std::string_view layerId, double x, double y, bool isBackground);
    // A `fill:apply` from another participant, run with its colour under the local selection.
    void applyCollabFill(const nlohmann::json& payload);

    // ---- Liquify ----
    void captureLiquifyBaseline() { liquify_.captureBaseline(*this); }
    // False when the active layer cannot be liquified.
    bool beginLiquifyStroke() { return liquify_.beginStroke(*this); }
    void applyLiquify(double x, double y, const tools::LiquifyStamp& stamp) {
        liquify_.apply(*this, x, y, stamp);
    }
    void endLiquifyStroke() { liquify_.endStroke(*this); }
    void clearLiquifySession() { liquify_.clear(*this); }
    const LiquifySession& liquifySession() const { return liquify_; }
    // Liquify mode: while on, presses on the document start liquify strokes with the panel's
    // settings. Switching on keeps the active layer's baseline; switching off ends a running
    // stroke or glide and the session.
    void setLiquifyMode(bool on);
    bool liquifyMode() const;
    void setLiquifySettings(const LiquifySettings& settings);
    const LiquifySettings& liquifySettings() const;
    // Whether a liquify stroke is held or gliding (and so wants display frames).
    bool liquifyRunning() const;

    // ---- History ----
    void undo();
    void redo();
    void commitVectorTransform();

    // ---- Strokes ----
    // Silently refuses when no stroke can start (no drawable active layer, a tool that does not
    // draw, the brush tool without a brush, a stroke already under way).
    void beginStroke(const brush::StrokePoint& point, std::string_view pointerType);
    void addStrokePoints(std::span<const brush::StrokePoint> points);
    void endStroke();
    void cancelStroke();
    double lastPressure() const;
    void setStabilizeAmount(double amount);
    double stabilizeAmount() const;
    void setMirror(std::string_view mode, double x, double y);
    const MirrorState& mirror() const;
    std::vector<std::vector<brush::StrokePoint>> mirroredPointSets(
        std::span<const brush::StrokePoint> points) const;
    // Sets the custom brush from a brush record; its stamp picture from a PNG or JPEG data URL
    // (turned as the record asks), its grain picture as setBrushGrain does. Throws
    // std::runtime_error when the stamp cannot be read.
    void setBrush(const brush::OrderedJson& definition,
                  std::optional<std::string_view> stampImageDataUrl = std::nullopt,
                  std::optional<std::string_view> grainImageDataUrl = std::nullopt);
    // Forgets the custom brush, its id and its pictures: the brush tool then starts no stroke
    // until a brush is set again.
    void clearBrush();
    // The custom brush's grain picture from a data URL (none without one): PNG and JPEG are
    // decoded by the core, other formats through the image decoder port. Until the picture is
    // decoded, and when it cannot be, the brush draws with its procedural grain; a later call
    // supersedes a decode still under way.
    void setBrushGrain(std::optional<std::string_view> grainImageDataUrl);

    // ---- Shape and text layers (tools/vector_layers.hpp) ----
    std::optional<std::string> createShapeLayer(const ShapeRecord& shape);
    std::vector<std::string> createShapeLayers(const std::vector<ShapeRecord>& shapes);
    void updateShape(std::string_view layerId, const nlohmann::json& partial, bool recordNow);
    void selectShape(std::optional<std::string_view> layerId);
    std::optional<tools::TransformBox> shapeBounds(std::string_view layerId) const;
    void commitShapeSelection();
    std::optional<std::string> hitShape(double x, double y) const;
    std::string createTextLayer(double x, double y, bool bold, bool italic);
    void updateText(std::string_view layerId, const nlohmann::json& partial, bool recordNow);
    void commitTextEdit(std::string_view layerId, std::string_view content);
    void cancelTextEdit(std::string_view layerId, std::string_view previousContent);
    void selectText(std::optional<std::string_view> layerId);
    std::optional<tools::TransformBox> textBounds(std::string_view layerId);
    void commitTextSelection();
    void rerasterizeCustomFontText();

    // ---- Clipboard, snapping and pen paths (tools/clipboard.hpp, snap_targets.hpp,
    // pointer_tools.hpp) ----
    void copySelection();
    void pasteSelection(double x, double y);
    void duplicateSelection();
    tools::SnapResult snapMove(const tools::TransformBox& box,
                               std::optional<std::string_view> movingLayerId, bool shiftHeld);
    bool penPathMode() const { return pointerTools_.penPath.on; }
    void setPenPathMode(bool on);
    void finishPenPath();
    void penPathDoubleClick();
    // Records the request and tells the page.
    void requestTextEdit(TextEditRequest request);

    // ---- Pointer input (positions in document pixels) ----
    void pointerDown(const PointerInput& event);
    void pointerMove(const PointerInput& event, std::span<const PointerSample> coalesced = {});
    void pointerUp(const PointerInput& event);
    void pointerCancel(const PointerInput& event);

    // ---- Shared services of the operations the engine hosts ----
    // Pushes an entry (or, while a remote event is applied, only reports the change).
    void pushHistory(HistoryEntry entry);
    StackCapture captureStack(const std::vector<std::string>& eagerIds = {}) const;
    void pushStack(const StackCapture& capture, bool collabClear = false);
    StructureChange structureEntry(const StackCapture& capture, bool collabClear = false) const;
    void restoreStack(const StructureChange& entry, DiffSide side);
    void applyPixelEntry(const PixelChange& entry, DiffSide side);
    // Sends a live event when a session is active and no remote event is being applied.
    void broadcast(const std::string& event, nlohmann::json payload);
    // Uploads the whole surface, refreshes the thumbnail, reports the change, asks for a frame.
    void syncLayer(std::string_view layerId);
    void uploadLayer(const LayerRecord& layer);
    void refreshThumbnail(LayerRecord& layer);
    // Writes a whole-layer capture into the layer, uploads it and takes its thumbnail.
    void restoreLayerPixels(LayerRecord& layer, const TileSet& tiles);
    // Adds a layer described by `meta` (under a fresh id) at the top of the stack, drawn from its
    // record and uploaded; returns the id. Records nothing and leaves the active layer alone.
    std::string addVectorLayerOnTop(LayerMeta meta);
    // Clears a vector layer's surface and draws it from its record.
    void redrawVectorLayer(LayerRecord& layer);
    // True while a remote live event is being applied.
    bool applyingRemote() const { return applyingRemote_; }
    FrameScheduler& scheduler() { return scheduler_; }
    RandomSource& random() { return random_; }
    // Forgets the redo list (an edit has begun).
    void discardRedo();
    bool hasReferenceLayer() const;
    // Uploads one rectangle of the layer's surface to its texture.
    void uploadLayerRect(const LayerRecord& layer, raster::PixelRect rect);
    // Makes a drawing selection active, remembering the history depth it started at.
    void markDrawingSelectionActive(DrawingSelection selection);
    std::size_t drawingSelectionBaseDepth() const { return drawingSelectionBaseDepth_; }

  private:
    friend class EngineInternals;
    struct DecodedCacheEntry;

    LayerRecord* mutableLayer(std::string_view id);
    void setApplyingRemote(bool on) { applyingRemote_ = on; }

    // A new layer with its texture; its surface filled with `fill`, or, for a caller that
    // writes every pixel, left as it comes.
    LayerRecord makeLayer(std::string id, std::string name, raster::Rgba8 fill = {});
    LayerRecord makeLayerForOverwrite(std::string id, std::string name);
    LayerRecord makeLayerOn(std::string id, std::string name,
                            std::shared_ptr<raster::Surface> surface);
    // Deletes the texture of a layer leaving the stack and offers its surface for reuse.
    void releaseLayer(LayerRecord& layer);
    void releaseAllLayers();
    // "layer-" and a random UUID that no layer of the stack and no id in `taken` has.
    std::string newLayerId(const std::set<std::string>& taken = {});
    std::string referenceName() const;
    void deleteTexture(LayerRecord& layer);
    void deleteAllTextures();
    // Ends strokes, selections, pending gesture bases and remembered layers of the current stack.
    void dropEditingState();
    void resetToBlank();
    void emptyStackForLoad();
    void adoptStack(std::vector<LayerRecord> layers, std::string activeId);
    void bumpRevision(LayerRecord& layer);
    void notify(EngineEvent event) const;
    void scheduleRender();
    void renderNow();
    void compositeFrame(const RenderRegion& region);
    bool hasPaper() const;
    void fixActiveAfterRemoval();
    void restorePaper();
    void restoreActiveLayerAfter(bool text);
    void rememberPreLayer(std::optional<std::string>& slot);
    // Decodes with the core's codecs, else through the image decoder port; `cache` keeps the
    // result by data URL (reference images, which are redrawn when moved).
    std::shared_ptr<const raster::Surface> cachedImage(const std::string& dataUrl);
    void decodeImage(const std::string& dataUrl, bool cache,
                     std::function<void(std::shared_ptr<const raster::Surface>)> done);
    void drawReference(LayerRecord& layer, const raster::Surface& image);
    using ImportedImageUse =
        std::function<void(std::shared_ptr<const raster::Surface>, const Completion&)>;
    // Decodes an imported image for a reference layer; a failed decode ends the operation with the
    // load error instead of calling `use`.
    void decodeImportedImage(const ImportedImage& image, Completion done, ImportedImageUse use);
    // A reference layer showing the image in cover placement (at the size the import gave, else
    // the decoded size), drawn and uploaded.
    LayerRecord makeReferenceLayer(std::string id, std::string name, const ImportedImage& image,
                                   std::shared_ptr<const raster::Surface> decoded);
    void forgetFloatingMarquee();
    void sendStackDifference(const std::vector<LayerMeta>& oldMetas,
                             const std::set<std::string>& changedIds);
    void sendPixelUndoEvent(const HistoryEntry& entry, bool undoing);
    void stepStructure(const HistoryEntry& entry, DiffSide side);
    int indexOf(std::string_view id) const;

    int width_;
    int height_;
    std::array<ChangeCallback, static_cast<std::size_t>(EngineEvent::toolStateChanged) + 1>
        listeners_;
    std::string tool_ = "pencil";
    std::array<int, 3> colorRgb_{17, 17, 17};
    double brushSize_ = 12;
    double opacity_ = 1;
    double hardness_ = 100;
    std::optional<std::string> brushId_;
    std::optional<brush::BrushDefinition> brushDefinition_;
    std::shared_ptr<const raster::Surface> brushStamp_;
    std::shared_ptr<const raster::Surface> brushGrain_;
    VectorLayerPainter vectorLayerPainter_;
    ToolModes toolModes_;
    std::unique_ptr<brush::LayerCompositor> compositor_;
    FrameScheduler& scheduler_;
    ImageDecoder& imageDecoder_;
    RandomSource& random_;
    NoContextTextRasterizer noContextText_;
    raster::TextRasterizer* textRasterizer_;
    std::shared_ptr<bool> alive_;

    SurfacePool surfaces_;
    std::vector<LayerRecord> layers_;
    std::string activeLayerId_;
    int layerCounter_ = 1;
    std::uint64_t nextRevision_ = 1;
    EditHistory history_;

    std::optional<StackCapture> pendingVectorBase_;
    std::optional<StackCapture> pendingReferenceBase_;
    std::optional<StackCapture> pendingLiquifyBase_;
    LiquifySession liquify_;
    std::optional<StackCapture> marqueeBase_;
    std::size_t drawingSelectionBaseDepth_ = 0;
    std::optional<ParkedDrawingSelection> parkedDrawingSelection_;
    std::optional<std::string> preTextActiveLayerId_;
    std::optional<std::string> preShapeActiveLayerId_;
    std::optional<std::string> selectedTextLayerId_;
    std::optional<std::string> selectedShapeLayerId_;
    std::optional<FloatingMarquee> marquee_;
    std::optional<DrawingSelection> drawingSelection_;
    PointerToolState pointerTools_;
    std::optional<ClipboardEntry> clipboard_;
    std::optional<TextEditRequest> textEditRequest_;

    std::optional<std::string> collabUserId_;
    BroadcastFunction collabBroadcast_;
    std::map<std::string, brush::BrushDefinition> collabBrushes_;
    std::map<std::string, std::shared_ptr<const raster::Surface>> collabBrushImages_;

    // Decoded reference images by data URL, shared while some record still holds them (the
    // records own them, see ReferencePlacement::picture).
    std::map<std::string, std::weak_ptr<const raster::Surface>> decodedImages_;
    std::uint64_t loadGeneration_ = 0;

    // Outlives the strokes under way, which hold tickets to it.
    std::unique_ptr<StrokeSettling> settling_;
    std::unique_ptr<StrokeController> strokes_;
    std::unique_ptr<LiquifyPointer> liquifyPointer_;
    std::unique_ptr<RemoteStrokes> remoteStrokes_;
    // Applies the layer-level events of other participants on the stack itself.
    friend class CollabApplier;
    RemoteDocumentState remoteDocument_;
    std::uint64_t brushGrainRequest_ = 0;
    bool applyingRemote_ = false;
    bool renderScheduled_ = false;
    std::optional<FrameScheduler::FrameId> frameRender_;
    // Redrawn by the scheduled render, and again by the composite on the next frame.
    RenderRegion pendingRender_;
    RenderRegion frameRenderRegion_;
    std::size_t compositeCount_ = 0;
    bool destroyed_ = false;
};

}  // namespace quillmoth::engine
