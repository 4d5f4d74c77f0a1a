// Text layers: creation, the editor's commit and cancel, restyling, selection and bounds.
#include <cmath>

#include "../engine_internals.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/live_stack_difference.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"
#include "quillmoth/tools/css_color.hpp"
#include "record_edit.hpp"

namespace quillmoth::engine {

namespace {

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

// A non-null result has the text flag and a filled text record, so callers may dereference
// layer->text unchecked.
LayerRecord* textLayer(SketchEngine& engine, std::string_view layerId) {
    LayerRecord* layer = EngineInternals::mutableLayer(engine, layerId);
    return layer != nullptr && layer->isText && layer->text ? layer : nullptr;
}

void publishText(SketchEngine& engine, LayerRecord& layer) {
    engine.redrawVectorLayer(layer);
    engine.syncLayer(layer.id);
    engine.broadcast("text:upsert", textUpsertPayload(layer));
}

raster::Rgb8 toolColor(const SketchEngine& engine) {
    // Clamping comes before the narrowing cast, which would otherwise wrap: 300 becomes 255 here,
    // not 44.
    const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return {channel(engine.colorRgb()[0]), channel(engine.colorRgb()[1]),
            channel(engine.colorRgb()[2])};
}

}  // namespace

// Pushes no history step itself. The stack from before the layer is parked as the pending base,
// and commitTextEdit pushes it, so creating the layer and typing its first content become one
// step.
std::string createTextLayer(SketchEngine& engine, double x, double y, bool bold, bool italic) {
    engine.rememberPreTextActiveLayer();
    // Runs before the layer is added, and keeps a base that is already waiting, so the earliest
    // state is the one recorded.
    if (!EngineInternals::pendingVectorBase(engine))
        EngineInternals::pendingVectorBase(engine) = engine.captureStack();
    LayerMeta meta;
    meta.name = "Text";
    meta.isText = true;
    TextRecord text;
    // Positions are whole pixels, so 20.6 becomes 21; an infinite or NaN coordinate falls back to
    // 0.
    text.x = std::isfinite(x) ? std::round(x) : 0;
    text.y = std::isfinite(y) ? std::round(y) : 0;
    text.fontSize = 32;
    text.color = tools::format_css_rgb(toolColor(engine));
    text.bold = bold;
    text.italic = italic;
    meta.text = std::move(text);
    const std::string id = engine.addVectorLayerOnTop(std::move(meta));
    engine.setActiveLayer(id);
    engine.broadcast("text:upsert", textUpsertPayload(*engine.findLayer(id)));
    engine.requestRender();
    return id;
}

void updateText(SketchEngine& engine, std::string_view layerId, const nlohmann::json& partial,
                bool recordNow) {
    LayerRecord* layer = textLayer(engine, layerId);
    if (layer == nullptr || !partial.is_object()) return;
    // Must precede the change to the record, as it holds the state the history step goes back to;
    // when it is empty, no step is pushed here.
    const std::optional<StackCapture> before = detail::beginRecordEdit(engine, recordNow);
    // Fields the partial does not name keep their present values, because it is merged over the
    // full record before that is read back.
    layer->text = textRecordFromJson(detail::mergeRecordFields(
        nlohmann::json::parse(textRecordJson(*layer->text).dump()), partial));
    publishText(engine, *layer);
    if (before) engine.pushStack(*before);
}

// Ends an edit in a fixed order: content and name, redraw and sync, history step, deselection,
// return to the earlier active layer, and last the broadcast.
void commitTextEdit(SketchEngine& engine, std::string_view layerId, std::string_view content) {
    LayerRecord* layer = textLayer(engine, layerId);
    if (layer == nullptr) return;
    const std::string committed = tools::committedTextContent(content);
    std::optional<StackCapture> base = std::move(EngineInternals::pendingVectorBase(engine));
    // Moving out of an optional leaves it engaged, so without this reset createTextLayer would
    // take the emptied capture for a waiting base.
    EngineInternals::pendingVectorBase(engine).reset();
    // Without a pending base the edit was to an existing text, and a step is recorded only if the
    // content differs. The capture has to come before the assignment below. A pending base is
    // pushed even when the content is the same.
    if (!base && committed != layer->text->content) base = engine.captureStack();
    layer->text->content = committed;
    layer->name = tools::textLayerName(committed);
    engine.redrawVectorLayer(*layer);
    engine.syncLayer(layer->id);
    // Built while the layer pointer is fresh, so the record need not be read again after the
    // history push and the change of active layer.
    const nlohmann::json payload = textUpsertPayload(*layer);
    if (base) engine.pushStack(*base);
    EngineInternals::selectedTextLayerId(engine).reset();
    engine.restoreActiveLayerAfterText();
    notifySelection(engine);
    engine.broadcast("text:upsert", payload);
}

// Drops the pending base, so a later commit cannot push it, and puts the given content back. No
// history step, broadcast or selection change happens here.
void cancelTextEdit(SketchEngine& engine, std::string_view layerId,
                    std::string_view previousContent) {
    LayerRecord* layer = textLayer(engine, layerId);
    if (layer == nullptr) return;
    EngineInternals::pendingVectorBase(engine).reset();
    layer->text->content = std::string(previousContent);
    engine.redrawVectorLayer(*layer);
    engine.syncLayer(layer->id);
}

// Works like selectShape: a valid text id makes its layer active, anything else clears the text
// selection and leaves the active layer alone.
void selectText(SketchEngine& engine, std::optional<std::string_view> layerId) {
    if (layerId && textLayer(engine, *layerId) != nullptr) {
        engine.setActiveLayer(*layerId);
        return;
    }
    EngineInternals::selectedTextLayerId(engine).reset();
    notifySelection(engine);
}

// Measured afresh on each call from the same block the painter draws, so the box follows changes
// of content, font and size. The rotation is 0, as the text record passes none on.
std::optional<tools::TransformBox> textBounds(SketchEngine& engine, std::string_view layerId) {
    const LayerRecord* layer = engine.findLayer(layerId);
    if (layer == nullptr || !layer->isText || !layer->text) return std::nullopt;
    const tools::TextMeasure m =
        tools::measureText(&engine.textRasterizer(), textBlock(*layer->text));
    return tools::TransformBox{m.x1, m.y1, m.x2, m.y2, 0};
}

// Commits a pending transform in any case, then deselects and returns to the earlier active layer
// only if a text was selected.
void commitTextSelection(SketchEngine& engine) {
    engine.commitVectorTransform();
    if (!engine.selectedTextLayerId()) return;
    EngineInternals::selectedTextLayerId(engine).reset();
    engine.restoreActiveLayerAfterText();
    notifySelection(engine);
}

void rerasterizeCustomFontText(SketchEngine& engine) {
    // Ids are collected first so that the redraws and syncs do not run while the layer list is
    // being iterated.
    std::vector<std::string> ids;
    for (const LayerRecord& layer : engine.layers()) {
        if (layer.isText && layer.text && layer.text->userFontId) ids.push_back(layer.id);
    }
    for (const std::string& id : ids) {
        LayerRecord* layer = EngineInternals::mutableLayer(engine, id);
        engine.redrawVectorLayer(*layer);
        engine.syncLayer(id);
    }
}

// Works from the font size and bounds at the start of the drag, so repeated calls do not build up
// rounding errors. Size and position go to updateText in one partial, so the text is redrawn once
// per call.
void resizeTextLayerFromCorner(SketchEngine& engine, std::string_view layerId, double startFontSize,
                               const tools::TextMeasure& startBounds, double newBoxHeight,
                               std::string_view handle) {
    const LayerRecord* layer = textLayer(engine, layerId);
    if (layer == nullptr) return;
    const tools::TextResize r =
        tools::resizeTextFromCorner(&engine.textRasterizer(), textBlock(*layer->text),
                                    startFontSize, startBounds, newBoxHeight, handle);
    updateText(engine, layerId, {{"fontSize", r.fontSize}, {"x", r.x}, {"y", r.y}}, false);
}

}  // namespace quillmoth::engine
