#pragma once

// Stamp and grain pictures: reading image files for a brush, turning a stamp a quarter turn,
// making a grain photo seamless, and the brush creator's import steps as plain functions over a
// definition. Failures are BrushImageError carrying the message the creator shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quillmoth/brush/brush_definition.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::brush {

class BrushImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes the first image of a TIFF file; nothing when it cannot. Where no decoder is given
// (the WebAssembly build: the page decodes TIFF itself) TIFF files are refused.
using TiffDecoder = std::function<std::optional<raster::Surface>(std::span<const std::uint8_t>)>;

// A PNG, JPEG or TIFF file name, whatever the case of its extension.
bool isStampImageFile(std::string_view name);
bool isTiffFileName(std::string_view name);

// The file as a data URL: PNG and JPEG as they are, TIFF decoded and written as PNG.
std::string readStampImage(std::string_view name, std::span<const std::uint8_t> bytes,
                           const TiffDecoder& decodeTiff = {});
// The picture of a PNG or JPEG data URL.
raster::Surface loadImage(std::string_view dataUrl);
// The picture turned a quarter turn clockwise on a canvas of its own size, as a PNG data URL.
std::string rotateStampImage(std::string_view dataUrl);
raster::Surface rotateQuarterTurn(const raster::Surface& image);

struct SeamlessOptions {
    double scale = 100;
    double rotate = 0;
    double borderOverlap = 50;
    double maskHardness = 50;
    bool mirrorOverlap = false;
    bool pyramidBlending = true;
};
SeamlessOptions seamlessOptionsOf(const BrushDefinition& definition);
// The photo as a tile whose opposite edges meet without a seam, as a PNG data URL.
std::string makeSeamlessTexture(std::string_view dataUrl, const SeamlessOptions& options);
raster::Surface makeSeamlessSurface(const raster::Surface& image, const SeamlessOptions& options);
// One blend pass over straight RGBA pixels (exposed for its geometry tests).
void seamlessBlendPass(std::span<std::uint8_t> rgba, int width, int height, double strength,
                       double overlap, double hardness, bool mirror);

// --- the brush creator's steps --------------------------------------------------------------

struct StampImport {
    BrushDefinition definition;
    std::string source;  // the file as read
    std::string inUse;   // what is stored and drawn (turned when rotateStamp90 is set)
};
StampImport importStampImage(const BrushDefinition& definition, std::string_view name,
                             std::span<const std::uint8_t> bytes,
                             const TiffDecoder& decodeTiff = {});
// The stamp in use for a source under the definition's rotateStamp90.
std::string stampImageInUse(std::string_view source, const BrushDefinition& definition);
BrushDefinition removeStampImage(const BrushDefinition& definition);

struct GrainPhotoImport {
    BrushDefinition definition;
    std::string photo;       // the file as read
    std::string grainImage;  // the photo, or its seamless tile with auto-repeat on
};
GrainPhotoImport importGrainPhoto(const BrushDefinition& definition, std::string_view name,
                                  std::span<const std::uint8_t> bytes,
                                  const TiffDecoder& decodeTiff = {});
// The grain image for a photo under the definition's auto-repeat and tile settings.
std::string grainImageFor(std::string_view photo, const BrushDefinition& definition);
BrushDefinition setGrainAutoRepeat(const BrushDefinition& definition, bool on);
BrushDefinition removeGrainPhoto(const BrushDefinition& definition);

}  // namespace quillmoth::brush
