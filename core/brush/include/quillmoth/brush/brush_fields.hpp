#pragma once

// Every field of a stored brush definition, in the order the record is written. Each entry is
// one of:
//   NUM(name, default, low, high)   a number clamped to low..high
//   FREE(name, default)             a number stored as it comes
//   INT(name, default, low, high)   a number rounded, then clamped
//   BOOL(name, default)             a boolean
//   STR(name, default)              a keyword
// The list is expanded into the record's members, its reader, its writer and its clamps, so a
// field is added in exactly one place.
#define QM_BRUSH_FIELDS(NUM, FREE, INT, BOOL, STR)                             \
    /* Stroke path and stamp layout */                                         \
    STR(tipShape, "round")                                                     \
    NUM(spacing, 0, 0, 400)                                                    \
    NUM(jitter, 0, 0, 100)                                                     \
    NUM(streamline, 0, 0, 100)                                                 \
    NUM(falloff, 0, 0, 100)                                                    \
    INT(stampRows, 1, 1, 7)                                                    \
    NUM(rowSpacing, 100, 0, 400)                                               \
    NUM(rowOffset, 0, -100, 100)                                               \
    INT(stampCount, 1, 1, 20)                                                  \
    NUM(stampCountJitter, 0, 0, 100)                                           \
    FREE(scatter, 0)                                                           \
    NUM(shapeRotation, 0, -100, 100)                                           \
    FREE(rotationJitter, 0)                                                    \
    BOOL(stampFlipX, false)                                                    \
    BOOL(stampFlipY, false)                                                    \
    BOOL(rotateStamp90, false)                                                 \
    NUM(flow, 100, 1, 100)                                                     \
    /* Grain and texture */                                                    \
    STR(texture, "smooth")                                                     \
    FREE(textureAmount, 100)                                                   \
    STR(grainMode, "texturized")                                               \
    NUM(grainMovement, 100, 0, 100)                                            \
    NUM(grainScale, 100, 1, 400)                                               \
    NUM(grainZoom, 100, 0, 100)                                                \
    NUM(grainRotation, 0, -100, 100)                                           \
    NUM(grainDepth, 100, 0, 100)                                               \
    NUM(grainDepthMinimum, 0, 0, 100)                                          \
    NUM(grainDepthJitter, 0, 0, 100)                                           \
    BOOL(grainOffsetJitter, true)                                              \
    NUM(grainContrast, 0, -100, 100)                                           \
    NUM(grainBrightness, 0, -100, 100)                                         \
    BOOL(grainInvert, false)                                                   \
    BOOL(grainAutoRepeat, false)                                               \
    NUM(grainTileScale, 100, 25, 400)                                          \
    NUM(grainTileRotate, 0, -180, 180)                                         \
    NUM(grainTileBorderOverlap, 50, 0, 100)                                    \
    NUM(grainTileMaskHardness, 50, 0, 100)                                     \
    BOOL(grainTileMirrorOverlap, false)                                        \
    BOOL(grainTilePyramidBlending, true)                                       \
    FREE(splatterRadius, 100)                                                  \
    /* Pressure and taper */                                                   \
    BOOL(pressureSensitivity, true)                                            \
    BOOL(pressureOpacitySensitivity, true)                                     \
    NUM(pressureFlow, 0, 0, 100)                                               \
    NUM(pressureWetness, 0, 0, 100)                                            \
    NUM(pressureRoundness, 0, -100, 100)                                       \
    NUM(pressureTaperStart, 0, 0, 100)                                         \
    NUM(pressureTaperEnd, 0, 0, 100)                                           \
    BOOL(pressureTaperLinkTips, true)                                          \
    NUM(pressureTaperSize, 100, 0, 100)                                        \
    NUM(pressureTaperOpacity, 100, 0, 100)                                     \
    NUM(pressureTaperTip, 0, 0, 100)                                           \
    NUM(nonPressureTaperStart, 0, 0, 100)                                      \
    NUM(nonPressureTaperEnd, 0, 0, 100)                                        \
    BOOL(nonPressureTaperLinkTips, true)                                       \
    NUM(nonPressureTaperSize, 100, 0, 100)                                     \
    NUM(nonPressureTaperOpacity, 100, 0, 100)                                  \
    NUM(nonPressureTaperTip, 0, 0, 100)                                        \
    BOOL(taperLivePreview, true)                                               \
    /* Rendering */                                                            \
    STR(renderMode, "uniform-glaze")                                           \
    STR(blendMode, "normal")                                                   \
    BOOL(luminanceBlending, false)                                             \
    NUM(hardness, 100, 1, 100)                                                 \
    NUM(wetEdges, 0, 0, 100)                                                   \
    NUM(burntEdges, 0, 0, 100)                                                 \
    STR(burntEdgesBlendMode, "color-burn")                                     \
    NUM(paintAccumulation, 0, 0, 100)                                          \
    NUM(wetMix, 0, 0, 100)                                                     \
    NUM(dilution, 0, 0, 100)                                                   \
    NUM(pull, 0, 0, 100)                                                       \
    NUM(wetCharge, 0, 0, 100)                                                  \
    NUM(wetGrade, 0, 0, 100)                                                   \
    NUM(wetnessJitter, 0, 0, 100)                                              \
    NUM(wetSmoothness, 0, 0, 100)                                              \
    /* Colour dynamics */                                                      \
    NUM(colorHueJitter, 0, 0, 100)                                             \
    NUM(colorSaturationJitter, 0, 0, 100)                                      \
    NUM(colorBrightnessJitter, 0, 0, 100)                                      \
    NUM(colorDarknessJitter, 0, 0, 100)                                        \
    NUM(strokeColorHueJitter, 0, 0, 100)                                       \
    NUM(strokeColorSaturationJitter, 0, 0, 100)                                \
    NUM(strokeColorLightnessJitter, 0, 0, 100)                                 \
    NUM(strokeColorDarknessJitter, 0, 0, 100)                                  \
    NUM(colorRandomPerStroke, 0, 0, 100)                                       \
    NUM(colorRandomPerStamp, 0, 0, 100)                                        \
    NUM(colorPressureHue, 0, -100, 100)                                        \
    NUM(colorPressureSaturation, 0, -100, 100)                                 \
    NUM(colorPressureBrightness, 0, -100, 100)                                 \
    NUM(colorJitter, 0, 0, 100)                                                \
    /* Dynamics */                                                             \
    NUM(speedSize, 0, -100, 100)                                               \
    NUM(speedOpacity, 0, -100, 100)                                            \
    NUM(speedSpacing, 0, 0, 100)                                               \
    NUM(randomSize, 0, 0, 100)                                                 \
    NUM(randomOpacity, 0, 0, 100)                                              \
    NUM(tiltSize, 0, 0, 100)                                                   \
    NUM(tiltOpacity, 0, 0, 100)                                                \
    NUM(tiltGrain, 0, 0, 100)                                                  \
    BOOL(tiltAzimuth, false)                                                   \
    /* Properties (the upper ends are clamped again against the lower ends) */ \
    NUM(minSize, 0, 0, 100)                                                    \
    NUM(maxSize, 100, 0, 100)                                                  \
    NUM(minOpacity, 0, 0, 100)                                                 \
    NUM(maxOpacity, 100, 0, 100)                                               \
    BOOL(useStampPreview, false)                                               \
    NUM(previewStrokeSize, 50, 0, 100)
