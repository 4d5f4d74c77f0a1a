#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmoth::engine {

// A decoded image as image files hold it: straight (not premultiplied) RGBA, 8 bits per channel,
// row-major, tightly packed.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes image data URLs that the core cannot decode itself (formats such as WebP, reference
// images of any type the platform reads). Asynchronous: `done` is called exactly once, later or
// at once, with the image or with nothing when decoding failed.
class ImageDecoder {
  public:
    using Done = std::function<void(std::optional<DecodedImage>)>;

    virtual ~ImageDecoder() = default;
    virtual void decode(const std::string& dataUrl, Done done) = 0;
};

}  // namespace quillmoth::engine
