// The stack-level work behind the engine's live entry points for text, shape, layer and history
// events. Every method takes a payload that may say anything and changes nothing unless every
// field it reads is acceptable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

// Sets the applying-remote flag for its lifetime (sending and history are off meanwhile).
class ApplyingRemote {
  public:
    explicit ApplyingRemote(SketchEngine& engine) : engine_(engine), was_(engine.applyingRemote()) {
        EngineInternals::setApplyingRemote(engine_, true);
    }
    ~ApplyingRemote() { EngineInternals::setApplyingRemote(engine_, was_); }
    ApplyingRemote(const ApplyingRemote&) = delete;
    ApplyingRemote& operator=(const ApplyingRemote&) = delete;

  private:
    SketchEngine& engine_;
    bool was_;
};

class CollabApplier {
  public:
    // The most layers a stack may reach through remote events, as a content may hold.
    static constexpr std::size_t kMaxLayers = 1000;

    explicit CollabApplier(SketchEngine& engine) : e_(engine) {}

    void addLayer(const nlohmann::json& payload);
    void deleteLayer(const nlohmann::json& payload);
    void updateLayer(const nlohmann::json& payload);
    void reorderLayers(const nlohmann::json& payload);
    // `layer:pixels`, `layer:undo`, `layer:redo`: the layer's pixels from a picture. These two
    // answer whether a decode was started, which then runs `done` when it ends.
    bool replacePixels(const nlohmann::json& payload, const ChangeCallback& done);
    bool restoreLayer(const nlohmann::json& payload, const ChangeCallback& done);
    void upsertVector(const nlohmann::json& payload, bool text);

    void stepStroke(const nlohmann::json& payload, DiffSide side);
    void clearCanvas();
    void undoClear();
    void undoDelete(const nlohmann::json& payload);

  private:
    // Inserts at `index` clamped to the stack (bottom 0), uploads, takes the thumbnail.
    void insertLayer(LayerRecord layer, double index);
    // Decodes `dataUrl` into the layer (cleared first) unless a newer picture was asked for
    // meanwhile; `dirty` also reports the change, decoded or not.
    void decodePicture(const std::string& layerId, const std::string& dataUrl, bool dirty,
                       const ChangeCallback& done);
    void pictureDecoded(const std::string& layerId, std::uint64_t request,
                        const raster::Surface* image, bool dirty);
    bool roomForLayer() const { return e_.layers_.size() < kMaxLayers; }

    SketchEngine& e_;
};

}  // namespace quillmoth::engine
