#pragma once

#include <cstddef>

// How the renderer turns the fields of `brush_fields.hpp` into ink: every fixed factor the stroke
// modes apply, named once. Fields in percent are divided by 100 before these factors apply. The
// values are part of the drawn bytes; changing one changes every stroke that uses it.
namespace quillmoth::brush::tuning {

// --- a dab's opacity ----------------------------------------------------------------------------
// `pressureFlow` takes away up to this part of the flow at no pressure.
inline constexpr double kPressureFlowLoss = 0.65;
// With `pressureOpacitySensitivity`, opacity runs from this floor at no pressure ...
inline constexpr double kOpacityPressureFloor = 0.05;
// ... up to full opacity over this span.
inline constexpr double kOpacityPressureSpan = 0.95;
// The glaze modes lose this part of their opacity at no pressure, uniform blending the next.
inline constexpr double kGlazePressureLoss = 0.3;
inline constexpr double kBlendingPressureLoss = 0.25;
// `wetMix` thins the paint by this base part plus the `dilution` part ...
inline constexpr double kWetMixThinning = 0.35;
inline constexpr double kDilutionThinning = 0.45;
// ... halved for heavy glaze.
inline constexpr double kHeavyGlazeWetMix = 0.5;
// `wetEdges` takes this part of the opacity (the ring holds the paint).
inline constexpr double kWetEdgesOpacityLoss = 0.18;
// The opacity gain of each render mode, in the order of `RenderMode`.
inline constexpr double kRenderModeGain[] = {0.62, 1, 1.35, 1.69, 1.44, 2};
// `paintAccumulation` adds up to this part of the opacity.
inline constexpr double kAccumulationGain = 0.45;

// --- a dab's shape ------------------------------------------------------------------------------
// `pressureRoundness` squashes a dab by up to this part across the stroke.
inline constexpr double kRoundnessSquash = 0.85;
// A flat tip's half length and half height, as parts of the diameter.
inline constexpr double kFlatTipHalfLength = 0.75;
inline constexpr double kFlatTipHalfHeight = 0.2;
// Blurs up to this deviation are not drawn (the edge is already anti-aliased).
inline constexpr double kMinBlur = 0.5;
// A grain stamp's mask is blurred at least this part of its diameter.
inline constexpr double kMaskBlurOfDiameter = 0.02;
// The largest scratch picture a stamp may need (pixels); beyond it a stamp is drawn plainly.
inline constexpr double kMaxScratchPixels = 4096.0 * 4096.0;
// Where a dab place or a piece can still reach the target: the reach doubled plus this margin
// (for blur filters whose kernels reach a little further than the blur).
inline constexpr double kDrawnAreaMargin = 16;
// The stamps of one place are seeded this far apart along x and y.
inline constexpr double kStampSeedStepX = 0.137;
inline constexpr double kStampSeedStepY = 0.091;

// --- edges --------------------------------------------------------------------------------------
// How much a ring darkens its colour at full strength.
inline constexpr double kRingDarkening = 0.55;
// `wetEdges` makes a ring of this part of its strength.
inline constexpr double kWetRingStrength = 0.45;
// A ring covers this part of the radius at full strength.
inline constexpr double kRingWidth = 0.5;
// A wet ring's inner line is narrowed by this part of the ring's strength.
inline constexpr double kWetInnerNarrowing = 0.45;
// The narrowest inner line of a ringed piece.
inline constexpr double kMinInnerWidth = 0.5;

// --- continuous pieces --------------------------------------------------------------------------
// Pieces are cut at most this part of the thinner end's diameter long (never below the floor).
inline constexpr double kPieceLengthOfDiameter = 0.1;
inline constexpr double kMinPieceLength = 0.15;
// ... and at most this part of the thinner diameter apart in width.
inline constexpr double kPieceWidthStepOfDiameter = 0.08;
// ... and in this many steps of a full opacity change.
inline constexpr double kPieceOpacitySteps = 32;
// The thinnest diameter a piece count is worked out for, and the most pieces a segment has.
inline constexpr double kMinPieceDiameter = 0.35;
inline constexpr double kMaxPiecesPerSegment = 100000.0;
// A piece shorter than this is drawn as a disc.
inline constexpr double kMinPieceStroke = 0.5;
// A frame's new points beyond this many are thinned to about kThinnedPieces pieces.
inline constexpr std::size_t kMaxFramePoints = 33;
inline constexpr double kThinnedPieces = 32;

// --- grain --------------------------------------------------------------------------------------
// A texturized grain is never scaled below this.
inline constexpr double kMinTexturizedGrainScale = 0.05;
// Movement and rotation below this are none.
inline constexpr double kGrainEpsilon = 0.001;
// How far a dragged grain travels along the stroke, and a rotated one across it.
inline constexpr double kGrainDrag = 0.55;
inline constexpr double kGrainRotationTravel = 2.5;
// The smear of a rotating grain: its distance, passes and how they fade.
inline constexpr double kSmearBaseDistance = 12;
inline constexpr double kSmearDistance = 84;
inline constexpr int kMinSmearPasses = 5;
inline constexpr double kSmearBasePasses = 6;
inline constexpr double kSmearPasses = 18;
inline constexpr double kSmearFade = 0.65;
inline constexpr double kSmearWeight = 0.8;
// Depth bands: their width (never below either floor, or below twice the size) and blur.
inline constexpr double kMinBandWidth = 6.0;
inline constexpr double kBandWidth = 36.0;
inline constexpr double kBandBlurOfWidth = 0.28;
// How far a stroke colour seed made from a position is spread.
inline constexpr double kStrokeColorSeedSpread = 10000;

// --- splatter -----------------------------------------------------------------------------------
// `splatterRadius` scales the reach from this floor over this span.
inline constexpr double kSplatterRadiusFloor = 0.12;
inline constexpr double kSplatterRadiusSpan = 0.88;
// The diameter at which a splatter has its nominal size, and the smallest scale it takes.
inline constexpr double kSplatterNominalDiameter = 24;
inline constexpr double kMinSplatterScale = 0.35;
// The farthest a drop flies at the nominal size.
inline constexpr double kSplatterReach = 120;
// Drops: a base count plus a random part, thinned by the texture amount, and at least kMinDrops.
inline constexpr double kDropBaseCount = 30;
inline constexpr double kDropRandomCount = 40;
inline constexpr double kDropCountScale = 0.4;
inline constexpr double kMinDropCountScale = 0.6;
inline constexpr int kMinDrops = 4;
// A drop's radius: a base plus a random part that shrinks with distance; never below the floor.
inline constexpr double kMinDropRadius = 0.25;
inline constexpr double kDropBaseRadius = 2;
inline constexpr double kDropRandomRadius = 8;
// ... grown by the texture amount from this floor over this span.
inline constexpr double kDropAmountFloor = 0.5;
inline constexpr double kDropAmountSpan = 0.5;
// Each drop's opacity: a base plus a random part.
inline constexpr double kDropBaseOpacity = 0.6;
inline constexpr double kDropRandomOpacity = 0.4;
// The core blob under the drops: base and random radius, how the texture amount grows it, and
// its opacity.
inline constexpr double kCoreBaseRadius = 8;
inline constexpr double kCoreRandomRadius = 12;
inline constexpr double kCoreAmountFloor = 0.35;
inline constexpr double kCoreAmountSpan = 0.65;
inline constexpr double kCoreOpacity = 0.8;

// --- the preview strip --------------------------------------------------------------------------
// A stroke preview's size, and a stamp preview's side.
inline constexpr int kPreviewWidth = 280;
inline constexpr int kPreviewHeight = 40;
inline constexpr int kStampPreviewSide = 72;
// The preview's brush size: a base plus this part of `previewStrokeSize`, at most this part of
// the strip's height (or of the stamp preview's side).
inline constexpr double kPreviewBaseSize = 2;
inline constexpr double kPreviewSizeScale = 0.3;
inline constexpr double kPreviewMaxSize = 0.92;
inline constexpr double kStampPreviewMaxSize = 0.78;
// The preview stroke: points along a wave this far in from the ends, its number of half waves
// and its height as a part of the strip's.
inline constexpr int kPreviewPoints = 24;
inline constexpr double kPreviewMargin = 16;
inline constexpr double kPreviewWaves = 1.4;
inline constexpr double kPreviewWaveHeight = 0.28;
// Pressure along the preview (base and swell), opacity pressure likewise, speed, and tilt.
inline constexpr double kPreviewPressure = 0.55;
inline constexpr double kPreviewPressureSwell = 0.35;
inline constexpr double kPreviewOpacityPressure = 0.08;
inline constexpr double kPreviewOpacitySwell = 0.92;
inline constexpr double kPreviewBaseSpeed = 200;
inline constexpr double kPreviewSpeedSwing = 1000;
inline constexpr double kPreviewTilt = 0.6;

}  // namespace quillmoth::brush::tuning
