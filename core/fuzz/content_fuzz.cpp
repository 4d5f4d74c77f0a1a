// Sketch content from anywhere (files, cloud rows, live joins) loaded into a small document, then
// saved and loaded again: nothing may crash, and what was saved must load back to the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    (void)quillmoth::engine::parseContent(content);
    quillmoth::engine::ReplaySession session(16, 12);
    session.engine().loadDocument(content);
    const std::string saved = session.engine().serializeDocument();
    quillmoth::engine::ReplaySession again(16, 12);
    again.engine().loadDocument(saved);
    if (again.engine().serializeDocument() != saved) std::abort();
    return 0;
}
