// Size, opacity and hardness of the current tool: three upright sliders, or, in a low window,
// three buttons each opening its slider in a popover.
import { useState } from 'react';
import { PANEL_CLASS, ItemWithPanel } from './Popover';
import type { ToolValues } from './toolTable';
import type { ToolState } from './useToolState';

export type SliderKey = keyof ToolValues;

interface SliderSpec {
  key: SliderKey;
  label: string;
  name: string;
}

const SLIDERS: readonly SliderSpec[] = [
  { key: 'size', label: 'Size', name: 'Brush size' },
  { key: 'opacity', label: 'Opac', name: 'Opacity' },
  { key: 'hardness', label: 'Hard', name: 'Hardness' },
];

/** Windows lower than this show the compact stack. */
export const COMPACT_BELOW_HEIGHT = 950;

/** The on-screen diameter of the brush dot in the size bubble. */
export const bubbleDiameter = (size: number, zoom: number): number => Math.max(4, size * zoom);

const shown = (key: SliderKey, value: number): string =>
  key === 'size' ? String(value) : `${value}%`;

function Bubble({ spec, value, zoom }: { spec: SliderSpec; value: number; zoom: number }) {
  const diameter = bubbleDiameter(value, zoom);
  return (
    <div
      data-testid="slider-bubble"
      className="pointer-events-none absolute left-full top-1/2 z-40 ml-2 flex min-h-10 min-w-10 -translate-y-1/2 items-center justify-center rounded-xl border border-neutral-200 bg-white p-2 text-xs font-medium shadow-lg"
    >
      {spec.key === 'size' ? (
        <span
          data-testid="size-dot"
          className="block rounded-full bg-neutral-900"
          style={{ width: diameter, height: diameter }}
        />
      ) : (
        shown(spec.key, value)
      )}
    </div>
  );
}

function Slider({
  spec,
  tools,
  zoom,
  upright,
}: {
  spec: SliderSpec;
  tools: ToolState;
  zoom: number;
  upright: boolean;
}) {
  const [dragging, setDragging] = useState(false);
  const value = tools.values[spec.key];
  const max = spec.key === 'size' ? tools.sizeMax : 100;
  return (
    <div className="relative flex flex-col items-center gap-1">
      <input
        type="range"
        aria-label={spec.name}
        min={1}
        max={max}
        step={1}
        value={value}
        className={
          upright
            ? 'h-24 w-4 cursor-pointer [writing-mode:vertical-lr] [direction:rtl]'
            : 'w-32 cursor-pointer'
        }
        onChange={(event) => tools.setValue(spec.key, Number(event.target.value))}
        onPointerDown={() => setDragging(true)}
        onPointerUp={() => setDragging(false)}
        onLostPointerCapture={() => setDragging(false)}
        onBlur={() => setDragging(false)}
      />
      <span className="text-[10px] tabular-nums text-neutral-600">{shown(spec.key, value)}</span>
      {dragging && <Bubble spec={spec} value={value} zoom={zoom} />}
    </div>
  );
}

export function SliderStack({
  tools,
  zoom,
  compact,
  openSlider,
  onOpenSlider,
}: {
  tools: ToolState;
  zoom: number;
  compact: boolean;
  /** The compact stack's open popover. */
  openSlider: SliderKey | null;
  onOpenSlider: (key: SliderKey | null) => void;
}) {
  if (!compact) {
    return (
      <div className="flex flex-col items-center gap-3">
        {SLIDERS.map((spec) => (
          <div key={spec.key} className="flex flex-col items-center">
            <span className="text-[10px] font-medium text-neutral-500">{spec.label}</span>
            <Slider spec={spec} tools={tools} zoom={zoom} upright />
          </div>
        ))}
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-1">
      {SLIDERS.map((spec) => (
        <ItemWithPanel
          key={spec.key}
          onDismiss={openSlider === spec.key ? () => onOpenSlider(null) : null}
          item={
            <button
              type="button"
              aria-expanded={openSlider === spec.key}
              className="flex w-10 flex-col items-center rounded-lg py-1 text-[10px] leading-tight hover:bg-neutral-100"
              onClick={() => onOpenSlider(openSlider === spec.key ? null : spec.key)}
            >
              <span className="font-medium text-neutral-500">{spec.label}</span>
              <span className="tabular-nums">{shown(spec.key, tools.values[spec.key])}</span>
            </button>
          }
          panel={
            openSlider === spec.key && (
              <div className={`${PANEL_CLASS} flex items-center`}>
                <Slider spec={spec} tools={tools} zoom={zoom} upright={false} />
              </div>
            )
          }
        />
      ))}
    </div>
  );
}
