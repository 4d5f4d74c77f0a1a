#pragma once

#include <stdexcept>

namespace quillmoth::engine {

// The largest width and height of a document: what every GPU the display runs on can hold as one
// texture (WebGL2 promises at least 2048 and gives 8192 or more on the machines we see), and a
// layer of 256 MiB, so that a few layers, the history and the composites fit the wasm memory.
inline constexpr int kMaxDocumentSide = 8192;

// What making an engine of a larger size fails with, in the page and on the command line alike.
inline constexpr const char* kDocumentTooLarge =
    "This sketch is too large to open: width and height can be at most 8192 pixels.";

class DocumentSizeError : public std::invalid_argument {
  public:
    DocumentSizeError() : std::invalid_argument(kDocumentTooLarge) {}
};

// The side itself, or DocumentSizeError when it is too large. Sides below 1 are made 1 where the
// engine is built, as before.
inline int checkedDocumentSide(int side) {
    if (side > kMaxDocumentSide) throw DocumentSizeError();
    return side;
}

}  // namespace quillmoth::engine
