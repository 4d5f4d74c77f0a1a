// Live stroke events from peers: each input line is one event, "EVENT PAYLOAD-JSON", applied to a
// small document with a live brush of the session. Nothing may crash, hang or exhaust memory, and
// the document must still save and load back to the same content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/replay.hpp"

using quillmoth::engine::ManualFrameScheduler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quillmoth::engine::ReplaySession session(24, 16);
    auto& engine = session.engine();
    engine.setCollabBrush(
        "b",
        quillmoth::brush::normalizeBrushDefinition(quillmoth::brush::OrderedJson::parse(
            R"({"texture":"grain","spacing":3,"hardness":20})")),
        nullptr);
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const auto payload = quillmoth::brush::readJson(line.substr(space + 1));
        if (!payload) continue;
        engine.applyCollabStroke(line.substr(0, space), *payload);
        if (auto* frames = dynamic_cast<ManualFrameScheduler*>(&engine.scheduler()))
            frames->drain();
    }
    const std::string saved = engine.serializeDocument();
    quillmoth::engine::ReplaySession again(24, 16);
    again.engine().loadDocument(saved);
    if (again.engine().serializeDocument() != saved) std::abort();
    return 0;
}
