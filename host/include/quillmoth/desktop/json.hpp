#pragma once

#include <nlohmann/json.hpp>

namespace quillmoth {

// Insertion-ordered so that records keep their documented field order on the wire.
using Json = nlohmann::ordered_json;

}  // namespace quillmoth
