#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmoth::update {

// Fetches `url` with a blocking GET (call it off the main thread); a 204 answer is empty.
// Throws UpdateError on a connection failure, a status other than 200 or 204, an answer larger than
// `max_bytes` or one that ends before its announced length.
[[nodiscard]] std::vector<std::uint8_t> fetch_bytes(const std::string& url, std::size_t max_bytes);

}  // namespace quillmoth::update
