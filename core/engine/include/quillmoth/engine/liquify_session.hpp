#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/raster/surface.hpp"
#include "quillmoth/tools/liquify.hpp"

namespace quillmoth::engine {

class SketchEngine;

// The engine side of liquify: the baselines (each layer's pixels as they were when liquify first
// touched it in the session, for reconstruct) and the stroke around the pending liquify base that
// the engine holds. Stamps read, distort, write and upload only their own square.
class LiquifySession {
  public:
    void captureBaseline(SketchEngine& engine);
    bool beginStroke(SketchEngine& engine);
    void apply(SketchEngine& engine, double cx, double cy, const tools::LiquifyStamp& stamp);
    void endStroke(SketchEngine& engine);
    void clear(SketchEngine& engine);

    bool hasBaseline(const std::string& layerId) const { return baselines_.contains(layerId); }

  private:
    std::map<std::string, std::shared_ptr<const raster::Surface>> baselines_;
    // Scratch of the stamps: the square as read, its baseline, the distorted result.
    std::vector<std::uint8_t> source_;
    std::vector<std::uint8_t> baseline_;
    std::vector<std::uint8_t> result_;
};

}  // namespace quillmoth::engine
