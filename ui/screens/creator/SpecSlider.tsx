// A slider from the creator's tables, bound to its field of the definition.
import type { BrushDefinition } from '../../engine/brushTypes';
import { Slider } from './Slider';
import { sliderPatch, VALUE_TEXT, type SliderSpec } from './sliderTables';

export function SpecSlider({
  spec,
  definition,
  change,
}: {
  spec: SliderSpec;
  definition: BrushDefinition;
  change: (patch: Record<string, unknown>) => void;
}) {
  const value = Number(definition[spec.field] ?? 0);
  return (
    <Slider
      label={spec.label}
      value={value}
      min={spec.min}
      max={spec.max}
      text={VALUE_TEXT[spec.style](value)}
      onChange={(v) => change(sliderPatch(spec, v, definition))}
      {...(spec.hint ? { hint: spec.hint } : {})}
      {...(spec.ends ? { ends: spec.ends } : {})}
      {...(spec.centre !== undefined ? { centre: spec.centre, snap: spec.snap ?? 0 } : {})}
    />
  );
}

export function SliderList(props: {
  specs: readonly SliderSpec[];
  definition: BrushDefinition;
  change: (patch: Record<string, unknown>) => void;
}) {
  return (
    <>
      {props.specs.map((spec) => (
        <SpecSlider
          key={spec.field}
          spec={spec}
          definition={props.definition}
          change={props.change}
        />
      ))}
    </>
  );
}

export function GroupTitle({ children }: { children: string }) {
  return (
    <h4 className="pt-2 text-[11px] font-semibold tracking-wide text-neutral-500 uppercase">
      {children}
    </h4>
  );
}
