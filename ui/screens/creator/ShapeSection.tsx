// The Shape section: the stamp, its source library and import, and the stamp dynamics.
import { useRef, useState } from 'react';
import { HiddenImageInput } from '../common/HiddenImageInput';
import { BUTTON, ChoicePicker } from './ChoicePicker';
import { rotationBubble } from './creatorRules';
import { StampPreview } from './Pictures';
import { SHAPE_CHOICES, STAMP_ACCEPT } from './sections';
import { Slider, Switch } from './Slider';
import { GroupTitle, SliderList, SpecSlider } from './SpecSlider';
import { PRESSURE_ROUNDNESS, SHAPE_COUNT, SHAPE_ROTATION, SHAPE_SCATTER } from './sliderTables';
import type { Creator } from './useCreator';

export function ShapeSection({ creator }: { creator: Creator }) {
  const { definition: d, change, stamp } = creator;
  const [picking, setPicking] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const imported = d.tipShape === 'image';
  const choice = SHAPE_CHOICES.find((c) => c.id === d.tipShape) ?? SHAPE_CHOICES[0];
  const name = imported ? (stamp?.name ?? 'Imported shape') : choice.label;
  const description = imported ? 'Custom imported stamp' : choice.description;
  const choose = (id: string) => {
    if (id === 'image') {
      input.current?.click();
      return;
    }
    change(id === 'flat' ? { tipShape: id } : { tipShape: id, rotateStamp90: false });
    setPicking(false);
  };
  return (
    <div className="space-y-4">
      <div className="flex items-center gap-4">
        <StampPreview size={120} tipShape={d.tipShape} stamp={stamp} label="Shape preview" />
        <div className="space-y-2">
          <p className="text-sm font-medium text-neutral-900">{name}</p>
          <p className="text-xs text-neutral-500">{description}</p>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={BUTTON} onClick={() => setPicking(true)}>
              Edit
            </button>
            {stamp && (
              <>
                <button
                  type="button"
                  className={BUTTON}
                  disabled={creator.stampLoading}
                  onClick={() => input.current?.click()}
                >
                  {creator.stampLoading ? 'Loading…' : 'Replace image'}
                </button>
                <button type="button" className={BUTTON} onClick={creator.removeStamp}>
                  Remove
                </button>
              </>
            )}
          </div>
        </div>
      </div>
      <HiddenImageInput
        accept={STAMP_ACCEPT}
        ref={input}
        testId="stamp-file"
        onImage={(file) => {
          setPicking(false);
          void creator.importStamp(file);
        }}
      />
      {creator.importError && (
        <p role="alert" className="text-xs text-red-600">
          {creator.importError}
        </p>
      )}
      {picking && (
        <ChoicePicker
          title="Shape source library"
          intro="Tap a shape to select it, then tap Done."
          choices={SHAPE_CHOICES.map((c) => ({
            ...c,
            selected: d.tipShape === c.id,
            picture: <StampPreview size={48} tipShape={c.id} stamp={stamp} label={c.label} />,
          }))}
          onChoose={choose}
          onClose={() => setPicking(false)}
        />
      )}
      {d.tipShape === 'flat' && (
        <Switch
          label="Rotate stamp 90°"
          checked={d.rotateStamp90}
          onChange={(on) => change({ rotateStamp90: on })}
          hint="Turn the flat stamp from its default wide orientation."
        />
      )}
      <SpecSlider spec={SHAPE_SCATTER} definition={d} change={change} />
      <Slider
        label={SHAPE_ROTATION.label}
        value={d.shapeRotation}
        min={-100}
        max={100}
        text={String(Math.round(d.shapeRotation))}
        ends={SHAPE_ROTATION.ends ?? ['', '']}
        centre={0}
        snap={2}
        bubble={rotationBubble}
        onChange={(v) => change({ shapeRotation: v })}
      />
      <SliderList specs={SHAPE_COUNT} definition={d} change={change} />
      <GroupTitle>Flip</GroupTitle>
      <p className="text-[11px] leading-snug text-neutral-500">
        Randomly mirror individual stamps along each axis when enabled.
      </p>
      <Switch label="Flip X" checked={d.stampFlipX} onChange={(on) => change({ stampFlipX: on })} />
      <Switch label="Flip Y" checked={d.stampFlipY} onChange={(on) => change({ stampFlipY: on })} />
      <SpecSlider spec={PRESSURE_ROUNDNESS} definition={d} change={change} />
    </div>
  );
}
