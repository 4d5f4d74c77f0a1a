#pragma once

#include "quillmoth/engine/image_decoder.hpp"

namespace quillmoth::engine {

// Decodes base64 image data URLs of the common still formats (PNG, JPEG, GIF, BMP, TGA, PSD)
// inside the core, at once. The image decoder of the command-line tool, the tests and replays;
// the page decodes more formats through the browser.
class BundledImageDecoder final : public ImageDecoder {
  public:
    void decode(const std::string& dataUrl, Done done) override;
};

}  // namespace quillmoth::engine
