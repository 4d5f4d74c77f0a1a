// The creator's plain sliders, one row per control: the field it sets, its range, how its value
// reads, its centre and snap distance, and its hint.
import {
  grainScaleFromPosition,
  grainScalePosition,
  maximumLabel,
  minimumLabel,
  noneOrPercent,
  orderedPair,
  percent,
} from './creatorRules';

export type ValueStyle = 'percent' | 'none-or-percent' | 'number' | 'maximum' | 'minimum';

export interface SliderSpec {
  label: string;
  field: string;
  min: number;
  max: number;
  style: ValueStyle;
  hint?: string;
  centre?: number;
  snap?: number;
  rounded?: boolean;
  ends?: readonly [string, string];
  /** Which end of a min/max pair this slider is, and the field of the other end. */
  pair?: { end: 'min' | 'max'; other: string };
}

export const VALUE_TEXT: Readonly<Record<ValueStyle, (value: number) => string>> = {
  percent,
  'none-or-percent': noneOrPercent,
  number: (value) => String(Math.round(value)),
  maximum: maximumLabel,
  minimum: minimumLabel,
};

const signed = (label: string, field: string, hint?: string): SliderSpec => ({
  label,
  field,
  min: -100,
  max: 100,
  style: 'percent',
  centre: 0,
  snap: 8,
  ...(hint ? { hint } : {}),
});

const noneOr = (label: string, field: string): SliderSpec => ({
  label,
  field,
  min: 0,
  max: 100,
  style: 'none-or-percent',
});

export const STROKE_PATH: readonly SliderSpec[] = [
  {
    label: 'Spacing',
    field: 'spacing',
    min: 0,
    max: 400,
    style: 'percent',
    hint: 'Distance between stamps. 0% draws a continuous stroke.',
  },
  {
    label: 'Jitter',
    field: 'jitter',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Randomly scatters each stamp away from the path. High values create a spray-like, fuzzy stroke.',
  },
  {
    label: 'Falloff',
    field: 'falloff',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Fades opacity as the stroke lengthens. Higher values make the mark die out sooner.',
  },
];

export const SHAPE_SCATTER: SliderSpec = {
  label: 'Scatter',
  field: 'scatter',
  min: 0,
  max: 100,
  style: 'percent',
  hint: 'Randomizes the rotation of each stamp along the stroke.',
};

export const SHAPE_ROTATION: SliderSpec = {
  label: 'Rotation',
  field: 'shapeRotation',
  min: -100,
  max: 100,
  style: 'number',
  centre: 0,
  snap: 2,
  ends: ['Against stroke', 'With stroke'],
};

export const SHAPE_COUNT: readonly SliderSpec[] = [
  {
    label: 'Count',
    field: 'stampCount',
    min: 1,
    max: 20,
    style: 'number',
    rounded: true,
    hint: 'Stamps layered at each dab location along the stroke.',
  },
  {
    label: 'Count jitter',
    field: 'stampCountJitter',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Randomizes how many stamps appear per dab, from 1 up to Count.',
  },
];

export const PRESSURE_ROUNDNESS: SliderSpec = {
  label: 'Pressure roundness',
  field: 'pressureRoundness',
  min: -100,
  max: 100,
  style: 'number',
  centre: 0,
  snap: 2,
  ends: ['Heavy press', 'Light press'],
  hint: 'Pen only. Center is off; left squashes on hard pressure, right squashes on light pressure.',
};

export const GRAIN_SCALE = {
  label: 'Scale',
  hint: 'Size of the grain texture inside each stamp.',
  centre: 50,
  snap: 4,
  toPosition: grainScalePosition,
  fromPosition: grainScaleFromPosition,
};

const GRAIN_BRIGHTNESS_CONTRAST: readonly SliderSpec[] = [
  signed('Brightness', 'grainBrightness'),
  signed('Contrast', 'grainContrast'),
];

export const MOVING_GRAIN_BEFORE_SCALE: readonly SliderSpec[] = [
  {
    label: 'Movement',
    field: 'grainMovement',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Low = more drag and smear. High = cleaner stamping, closer to Texturized.',
  },
];

export const MOVING_GRAIN_AFTER_SCALE: readonly SliderSpec[] = [
  {
    label: 'Zoom',
    field: 'grainZoom',
    min: 0,
    max: 100,
    style: 'percent',
    hint: '0% follows brush size. 100% keeps a fixed texture size while painting.',
  },
  {
    ...signed(
      'Rotation',
      'grainRotation',
      '0% is neutral. Positive and negative values push and smear grain in opposite rotation directions.',
    ),
    rounded: true,
  },
  {
    label: 'Depth',
    field: 'grainDepth',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Texture strength over the brush color.',
  },
  {
    label: 'Depth minimum',
    field: 'grainDepthMinimum',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Floor for texture contrast regardless of pressure. Use with depth jitter.',
  },
  {
    label: 'Depth jitter',
    field: 'grainDepthJitter',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'Randomly swings between texture and stroke color.',
  },
];

export const MOVING_GRAIN_END = GRAIN_BRIGHTNESS_CONTRAST;

export const TEXTURIZED_GRAIN_AFTER_SCALE: readonly SliderSpec[] = [
  {
    label: 'Depth',
    field: 'grainDepth',
    min: 0,
    max: 100,
    style: 'percent',
    hint: 'How strongly the fixed grain texture shows through the stroke.',
  },
  ...GRAIN_BRIGHTNESS_CONTRAST,
];

export interface SliderGroup {
  title: string;
  sliders: readonly SliderSpec[];
}

export const COLOR_DYNAMICS: readonly SliderGroup[] = [
  {
    title: 'Stamp color jitter',
    sliders: [
      noneOr('Hue', 'colorHueJitter'),
      noneOr('Saturation', 'colorSaturationJitter'),
      noneOr('Lightness', 'colorBrightnessJitter'),
      noneOr('Darkness', 'colorDarknessJitter'),
    ],
  },
  {
    title: 'Stroke color jitter',
    sliders: [
      noneOr('Hue', 'strokeColorHueJitter'),
      noneOr('Saturation', 'strokeColorSaturationJitter'),
      noneOr('Lightness', 'strokeColorLightnessJitter'),
      noneOr('Darkness', 'strokeColorDarknessJitter'),
    ],
  },
  {
    title: 'Color pressure',
    sliders: [
      signed('Hue', 'colorPressureHue'),
      signed('Saturation', 'colorPressureSaturation'),
      signed('Brightness', 'colorPressureBrightness'),
    ],
  },
];

export const DYNAMICS: readonly SliderGroup[] = [
  {
    title: 'Speed',
    sliders: [
      signed('Size', 'speedSize'),
      signed('Opacity', 'speedOpacity'),
      noneOr('Spacing', 'speedSpacing'),
    ],
  },
  { title: 'Jitter', sliders: [noneOr('Size', 'randomSize'), noneOr('Opacity', 'randomOpacity')] },
];

export const PREVIEW_SIZE: SliderSpec = {
  label: 'Preview',
  field: 'previewStrokeSize',
  min: 0,
  max: 100,
  style: 'percent',
  centre: 50,
  snap: 4,
};

const pairSlider = (
  label: string,
  field: string,
  end: 'min' | 'max',
  other: string,
): SliderSpec => ({
  label,
  field,
  min: 0,
  max: 100,
  style: end === 'max' ? 'maximum' : 'minimum',
  pair: { end, other },
});

export const BEHAVIOR: readonly SliderSpec[] = [
  pairSlider('Maximum Size', 'maxSize', 'max', 'minSize'),
  pairSlider('Minimum Size', 'minSize', 'min', 'maxSize'),
  pairSlider('Maximum Opacity', 'maxOpacity', 'max', 'minOpacity'),
  pairSlider('Minimum Opacity', 'minOpacity', 'min', 'maxOpacity'),
];

/** The fields a slider change sets: the value (rounded where the control rounds), or a sorted pair. */
export function sliderPatch(
  spec: SliderSpec,
  value: number,
  definition: Readonly<Record<string, unknown>>,
): Record<string, number> {
  const v = spec.rounded ? Math.round(value) : value;
  if (!spec.pair) return { [spec.field]: v };
  const other = Number(definition[spec.pair.other] ?? 0);
  const { min, max } = orderedPair(spec.pair.end, v, other);
  const [minField, maxField] =
    spec.pair.end === 'min' ? [spec.field, spec.pair.other] : [spec.pair.other, spec.field];
  return { [minField]: min, [maxField]: max };
}
