#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

// A script line that cannot be replayed; the message names the line.
class ReplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An engine on the platform-free ports (CPU compositor, hand-driven scheduler, bundled decoder,
// seeded ids) that runs scripts line by line. Text draws through `text` when given (it must
// outlive the session), else with the fixed measures and no glyphs.
class ReplaySession {
  public:
    ReplaySession(int width, int height, std::uint64_t seed = 1,
                  raster::TextRasterizer* text = nullptr);

    // Runs every non-blank line. Throws ReplayError "line N: …".
    void run(std::string_view script);
    // Runs one operation object; `lineNumber` only names it in errors.
    void runLine(std::string_view line, std::size_t lineNumber);

    SketchEngine& engine() { return *engine_; }
    // {"width", "height", "activeLayerId", "canUndo", "canRedo", "historyDepth", "layers": […]}.
    std::string report() const;
    // The composite over white as PNG bytes (what exportBlob("png") gives).
    std::vector<std::uint8_t> compositePng() const;

  private:
    ManualFrameScheduler scheduler_;
    BundledImageDecoder decoder_;
    SeededRandomSource random_;
    std::unique_ptr<SketchEngine> engine_;
};

struct ReplayResult {
    std::vector<std::uint8_t> png;
    std::string content;
    std::string report;
};

// Replays a script on a new document and returns its composite, content and report.
ReplayResult replay(std::string_view script, int width, int height, std::uint64_t seed = 1);

}  // namespace quillmoth::engine
