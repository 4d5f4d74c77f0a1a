/*
 * Sets up an engine whose frames, randomness and image decoding are under the test's control, and
 * offers short ways to read its layers and pixels. Once startSession has been called, what the
 * engine broadcasts collects in events for a test to inspect, forward or clear.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../src/engine_internals.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/raster/data_url.hpp"

namespace quillmoth::engine::testing {

// An engine on hand-driven ports, with the CPU compositor kept in reach for inspection.
struct EngineHarness {
    explicit EngineHarness(int width = 64, int height = 48) {
        auto cpu = std::make_unique<brush::CpuCompositor>();
        // Taken before the pointer is moved into the engine, which leaves cpu empty. It does not
        // own the compositor and is of use only while the engine lives.
        compositor = cpu.get();
        engine = std::make_unique<SketchEngine>(
            width, height, EnginePorts{std::move(cpu), scheduler, decoder, random});
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& layer : engine->layers()) out.push_back(layer.id);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& layer : engine->layers()) out.push_back(layer.name);
        return out;
    }
    // The layer must exist and have a canvas; a wrong id dereferences null.
    raster::Rgba8 pixel(const std::string& id, int x, int y) const {
        return engine->findLayer(id)->canvas->pixel(x, y);
    }
    std::vector<std::pair<std::string, nlohmann::json>> startSession() {
        engine->setCollabUserId("me");
        // The callback captures this, so the harness must stay where it is for as long as the
        // engine can broadcast.
        engine->setCollabBroadcast(
            [this](const std::string& e, const nlohmann::json& p) { events.emplace_back(e, p); });
        return {};
    }

    // The ports stand before engine so that they are destroyed after it.
    ManualFrameScheduler scheduler;
    BundledImageDecoder decoder;
    // A fixed seed gives the same random values on each run.
    SeededRandomSource random{42};
    brush::CpuCompositor* compositor = nullptr;
    std::unique_ptr<SketchEngine> engine;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// A PNG data URL of a surface filled with one straight colour.
inline std::string solidPng(int width, int height, raster::Rgba8 straight) {
    // Surfaces hold premultiplied colour, so a straight one has to be converted first.
    return raster::png_data_url(raster::Surface(width, height, raster::premultiply(straight)));
}

// Adds a raster layer above the others with an opaque red 10 × 10 square at (10..20, 10..20) and
// returns its id.
inline std::string paintedLayer(EngineHarness& h) {
    // The new layer becomes the active one, which is how its id is found. The square is then
    // written straight into the canvas, so the only history step is the addition.
    h.engine->addLayer();
    const std::string id = h.engine->activeLayerId();
    LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, id);
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) layer->canvas->set_pixel(x, y, raster::Rgba8{255, 0, 0, 255});
    }
    return id;
}

}  // namespace quillmoth::engine::testing
