// libFuzzer target: the table interface's query-string reader must answer a query or an error for
// any input, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillmoth/backend/rest_query.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = quillmoth::backend::parse_rest_query(text);
    if (const auto* query = std::get_if<quillmoth::backend::RestQuery>(&parsed)) {
        for (const auto& filter : query->filters) {
            if (filter.column.empty()) __builtin_trap();
        }
    }
    return 0;
}
