// The Grain section: the grain picture and its source library, the photo's tools, the grain mode
// and the mode's controls.
import { useRef, useState } from 'react';
import { HiddenImageInput } from '../common/HiddenImageInput';
import { BUTTON, ChoicePicker } from './ChoicePicker';
import { GrainPreview } from './Pictures';
import { GRAIN_MODES, STAMP_ACCEPT } from './sections';
import { Slider, Switch } from './Slider';
import { GroupTitle, SliderList } from './SpecSlider';
import {
  GRAIN_SCALE,
  MOVING_GRAIN_AFTER_SCALE,
  MOVING_GRAIN_BEFORE_SCALE,
  MOVING_GRAIN_END,
  TEXTURIZED_GRAIN_AFTER_SCALE,
} from './sliderTables';
import type { Creator } from './useCreator';

function GrainScale({ creator }: { creator: Creator }) {
  const { definition: d, change } = creator;
  return (
    <Slider
      label={GRAIN_SCALE.label}
      value={d.grainScale}
      min={0}
      max={100}
      text={`${Math.round(d.grainScale)}%`}
      hint={GRAIN_SCALE.hint}
      centre={GRAIN_SCALE.centre}
      snap={GRAIN_SCALE.snap}
      toPosition={GRAIN_SCALE.toPosition}
      fromPosition={GRAIN_SCALE.fromPosition}
      onChange={(v) => change({ grainScale: v })}
    />
  );
}

export function GrainSection({ creator }: { creator: Creator }) {
  const { definition: d, change, grain } = creator;
  const [picking, setPicking] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const smooth = d.texture === 'smooth' && !grain;
  const name = grain?.name ?? (smooth ? 'Smooth' : 'Grain');
  const description = grain
    ? 'Imported photo texture'
    : smooth
      ? 'Clean, solid fill'
      : 'Procedural grain';
  const choose = (id: string) => {
    if (id === 'photo') {
      input.current?.click();
      return;
    }
    creator.chooseSmooth();
    setPicking(false);
  };
  const moving = d.grainMode === 'moving';
  return (
    <div className="space-y-4">
      <div className="flex items-center gap-4">
        <GrainPreview size={120} definition={d} grain={grain} label="Grain preview" />
        <div className="space-y-2">
          <p className="text-sm font-medium text-neutral-900">{name}</p>
          <p className="text-xs text-neutral-500">{description}</p>
          <button type="button" className={BUTTON} onClick={() => setPicking(true)}>
            Edit
          </button>
        </div>
      </div>
      <HiddenImageInput
        accept={STAMP_ACCEPT}
        ref={input}
        testId="grain-file"
        onImage={(file) => {
          setPicking(false);
          void creator.importGrain(file);
        }}
      />
      {picking && (
        <ChoicePicker
          title="Grain source library"
          intro="Pick smooth or import a photo texture."
          choices={[
            {
              id: 'smooth',
              label: 'Smooth',
              description: 'Clean, solid fill',
              selected: smooth,
              picture: (
                <GrainPreview
                  size={48}
                  definition={{ ...d, texture: 'smooth' }}
                  grain={null}
                  label="Smooth"
                />
              ),
            },
            {
              id: 'photo',
              label: 'Import photo',
              description: 'Use your own texture',
              selected: grain !== null,
              picture: <GrainPreview size={48} definition={d} grain={grain} label="Import photo" />,
            },
          ]}
          onChoose={choose}
          onClose={() => setPicking(false)}
        />
      )}
      {grain && (
        <div className="space-y-2 rounded-xl border border-neutral-200 p-3">
          <div className="flex items-center gap-2">
            <button type="button" className={BUTTON} onClick={creator.openAutoRepeat}>
              Auto-repeat
            </button>
            <button
              type="button"
              aria-pressed={d.grainInvert}
              aria-label="Invert grain color"
              className={`${BUTTON} ${d.grainInvert ? 'bg-neutral-900 text-white hover:bg-neutral-800' : ''}`}
              onClick={() => change({ grainInvert: !d.grainInvert })}
            >
              Invert
            </button>
          </div>
          <p className="text-[11px] text-neutral-500">
            Make your photo tileable and tune seam blending.
          </p>
        </div>
      )}
      <GroupTitle>Grain mode</GroupTitle>
      <p className="text-[11px] leading-snug text-neutral-500">
        Choose how grain is laid down on the canvas.
      </p>
      <div className="grid grid-cols-2 gap-2">
        {GRAIN_MODES.map((mode) => (
          <button
            key={mode.id}
            type="button"
            aria-pressed={d.grainMode === mode.id}
            onClick={() => change({ grainMode: mode.id })}
            className={`rounded-xl border p-3 text-left ${
              d.grainMode === mode.id ? 'border-neutral-900 bg-neutral-100' : 'border-neutral-200'
            }`}
          >
            <span className="block text-sm font-medium text-neutral-900">{mode.label}</span>
            <span className="block text-[11px] leading-snug text-neutral-500">
              {mode.description}
            </span>
          </button>
        ))}
      </div>
      {moving ? (
        <>
          <SliderList specs={MOVING_GRAIN_BEFORE_SCALE} definition={d} change={change} />
          <GrainScale creator={creator} />
          <SliderList specs={MOVING_GRAIN_AFTER_SCALE} definition={d} change={change} />
          <Switch
            label="Offset jitter"
            checked={d.grainOffsetJitter}
            onChange={(on) => change({ grainOffsetJitter: on })}
          />
          <SliderList specs={MOVING_GRAIN_END} definition={d} change={change} />
        </>
      ) : (
        <>
          <GrainScale creator={creator} />
          <SliderList specs={TEXTURIZED_GRAIN_AFTER_SCALE} definition={d} change={change} />
        </>
      )}
    </div>
  );
}
