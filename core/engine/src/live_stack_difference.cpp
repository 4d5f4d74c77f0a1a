/*
 * Works out the live events that turn an earlier layer list into the current stack. Deletions come
 * first, then one pass over the current layers adds or updates them, and a final reorder event
 * settles the sequence. Text and shape layers are sent whole each time, while other layers are
 * compared with their old metadata and send pixels only when they are new or listed by the caller
 * as changed.
 */
#include "quillmoth/engine/live_stack_difference.hpp"

#include <algorithm>

#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/raster/data_url.hpp"

namespace quillmoth::engine {

namespace {

// The result points into the given vector, so it holds only while that vector is left alone; null
// means the layer is new.
const LayerMeta* findMeta(const std::vector<LayerMeta>& metas, const std::string& id) {
    const auto it = std::find_if(metas.begin(), metas.end(),
                                 [&id](const LayerMeta& meta) { return meta.id == id; });
    return it == metas.end() ? nullptr : &*it;
}

nlohmann::json toJson(const OrderedJson& json) {
    // Converts between the two JSON types by way of text, so the payload holds the values as they
    // read once serialised.
    return nlohmann::json::parse(json.dump());
}

}  // namespace

nlohmann::json textUpsertPayload(const LayerMeta& layer) {
    // A layer without a text record is sent with the record's default values instead of failing.
    const TextRecord text = layer.text.value_or(TextRecord{});
    return {{"layerId", layer.id},
            {"content", text.content},
            {"x", toJson(jsonNumber(text.x))},
            {"y", toJson(jsonNumber(text.y))},
            {"fontSize", toJson(jsonNumber(text.fontSize))},
            {"color", text.color},
            {"userFontId", text.userFontId ? nlohmann::json(*text.userFontId) : nlohmann::json()},
            {"bold", text.bold},
            {"italic", text.italic},
            {"opacity", toJson(jsonNumber(layer.opacity))},
            {"layerName", layer.name}};
}

nlohmann::json shapeUpsertPayload(const LayerMeta& layer) {
    return {{"layerId", layer.id},
            {"shape", toJson(shapeRecordJson(layer.shape.value_or(ShapeRecord{})))},
            {"opacity", toJson(jsonNumber(layer.opacity))},
            {"layerName", layer.name}};
}

std::vector<LiveEvent> stackDifferenceEvents(const std::vector<LayerMeta>& before,
                                             const std::vector<LayerRecord>& now,
                                             const std::set<std::string>& changedPixels) {
    std::vector<LiveEvent> events;
    for (const LayerMeta& old : before) {
        const bool kept = std::any_of(now.begin(), now.end(),
                                      [&old](const LayerRecord& l) { return l.id == old.id; });
        if (kept) continue;
        // The layer is gone from the current stack, so its old metadata decides which kind of
        // deletion to send.
        const char* name = old.isText    ? "text:delete"
                           : old.isShape ? "shape:delete"
                                         : "layer:delete";
        events.emplace_back(name, nlohmann::json{{"layerId", old.id}});
    }
    const auto pixelsEvent = [](const LayerRecord& layer) {
        // Encodes the entire canvas as a PNG, whatever the size of the change, which is why the
        // callers below limit when it is built.
        return LiveEvent{
            "layer:pixels",
            {{"layerId", layer.id}, {"pixelsDataUrl", raster::png_data_url(*layer.canvas)}}};
    };
    for (std::size_t index = 0; index < now.size(); ++index) {
        const LayerRecord& layer = now[index];
        const LayerMeta* old = findMeta(before, layer.id);
        if (layer.isText) {
            // No comparison with the old state: a text layer yields an upsert even if nothing
            // about it changed, and so does a shape layer below.
            events.emplace_back("text:upsert", textUpsertPayload(layer));
        } else if (layer.isShape) {
            events.emplace_back("shape:upsert", shapeUpsertPayload(layer));
        } else if (old == nullptr) {
            // Layers are visited in stack order, so when an index is sent, the layers below that
            // position have already been handled. The pixels follow the add because they refer to
            // a layer the receiver must know first.
            events.emplace_back("layer:add", nlohmann::json{{"layerId", layer.id},
                                                            {"name", layer.name},
                                                            {"visible", layer.visible},
                                                            {"opacity", layer.opacity},
                                                            {"index", index}});
            events.push_back(pixelsEvent(layer));
        } else {
            // Metadata and pixels are judged separately, so a layer may yield both events, one or
            // none; a rename alone sends no image.
            if (old->name != layer.name || old->visible != layer.visible ||
                old->opacity != layer.opacity) {
                events.emplace_back("layer:update", nlohmann::json{{"layerId", layer.id},
                                                                   {"name", layer.name},
                                                                   {"visible", layer.visible},
                                                                   {"opacity", layer.opacity}});
            }
            if (changedPixels.contains(layer.id)) events.push_back(pixelsEvent(layer));
        }
    }
    // The size test must come first, since this form of std::equal reads as many elements from now
    // as before has. Adding or removing a layer therefore also counts as reordering: [a, b, c]
    // becoming [a, c] sends the deletion of b and then the order [a, c].
    const bool reordered =
        before.size() != now.size() ||
        !std::equal(before.begin(), before.end(), now.begin(),
                    [](const LayerMeta& a, const LayerRecord& b) { return a.id == b.id; });
    if (reordered) {
        nlohmann::json order = nlohmann::json::array();
        // The complete list of ids is sent rather than the moves, so the receiver needn't work out
        // how the layers got there.
        for (const auto& layer : now) order.push_back(layer.id);
        events.emplace_back("layer:reorder", nlohmann::json{{"order", std::move(order)}});
    }
    return events;
}

}  // namespace quillmoth::engine
