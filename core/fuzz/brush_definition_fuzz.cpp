// Brush definitions from anywhere (the community, a live session's host, files): read, normalised,
// written and normalised again (which must change nothing), then drawn as the brush creator's
// preview and as a short stroke on a small surface. Nothing may crash, hang or exhaust memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillmoth/brush/brush_job.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace qb = quillmoth::brush;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = qb::readJson<qb::OrderedJson>(text);
    if (!record) return 0;
    const qb::BrushDefinition definition = qb::normalizeBrushDefinition(*record);
    if (qb::normalizeBrushDefinition(qb::brushDefinitionJson(definition)) != definition) {
        std::abort();
    }
    const qb::ResolvedBrushSettings settings = qb::resolveBrushSettings(*record);
    qb::BrushRenderer renderer;
    (void)renderer.renderBrushPreview(settings);
    const auto points = qb::strokePointsFromJson(
        qb::OrderedJson::parse(
            R"([{"x":-1e6,"y":3,"pressure":0.2},{"x":20,"y":9},{"x":5,"y":1e6}])"),
        settings.definition());
    qb::BrushStrokeJob job;
    job.width = 24;
    job.height = 16;
    (void)qb::renderBrushStrokeJob(settings, points, job);
    return 0;
}
