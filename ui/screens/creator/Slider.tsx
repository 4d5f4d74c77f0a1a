// One labelled slider of the creator: its value text, optional hint and end labels, a centre tick
// that values near it snap to, and a double-click on the slider or its value going back there.
import { useState } from 'react';
import { snapToCentre } from './creatorRules';

export interface SliderProps {
  label: string;
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
  /** The shown value; the number itself when not given. */
  text?: string;
  hint?: string;
  /** Labels at the two ends of the track. */
  ends?: readonly [string, string];
  centre?: number;
  snap?: number;
  /** Slider positions differ from values (the two-part Scale slider). */
  toPosition?: (value: number) => number;
  fromPosition?: (position: number) => number;
  /** Shown beside the thumb while dragging. */
  bubble?: (value: number) => string;
  trackClassName?: string;
}

export function Slider(props: SliderProps) {
  const { min, max, centre, snap = 0 } = props;
  const toPosition = props.toPosition ?? ((value: number) => value);
  const fromPosition = props.fromPosition ?? ((position: number) => position);
  const [dragging, setDragging] = useState(false);
  const position = toPosition(props.value);
  const reset = centre === undefined ? undefined : () => props.onChange(fromPosition(centre));
  const at = (p: number) => `${((p - min) / (max - min)) * 100}%`;
  return (
    <div className="space-y-1" data-slider={props.label}>
      <div className="flex items-baseline justify-between text-xs">
        <span className="font-medium text-neutral-800">{props.label}</span>
        <span
          className="tabular-nums text-neutral-600"
          title={reset ? 'Double-click to reset' : undefined}
          onDoubleClick={reset}
        >
          {props.text ?? String(props.value)}
        </span>
      </div>
      <div className="relative">
        {centre !== undefined && (
          <span
            aria-hidden="true"
            className="pointer-events-none absolute top-0 h-full w-px bg-neutral-400"
            style={{ left: at(centre) }}
          />
        )}
        <input
          type="range"
          aria-label={props.label}
          min={min}
          max={max}
          step="any"
          value={position}
          title={reset ? 'Double-click to reset' : undefined}
          className={`relative w-full accent-neutral-900 ${props.trackClassName ?? ''}`}
          onChange={(event) =>
            props.onChange(fromPosition(snapToCentre(Number(event.target.value), centre, snap)))
          }
          onPointerDown={() => setDragging(true)}
          onPointerUp={() => setDragging(false)}
          onBlur={() => setDragging(false)}
          onDoubleClick={reset}
        />
        {dragging && props.bubble && (
          <span
            role="status"
            className="absolute -top-6 -translate-x-1/2 rounded bg-neutral-900 px-1.5 py-0.5 text-[10px] text-white"
            style={{ left: at(position) }}
          >
            {props.bubble(props.value)}
          </span>
        )}
      </div>
      {props.ends && (
        <div className="flex justify-between text-[10px] text-neutral-500">
          <span>{props.ends[0]}</span>
          <span>{props.ends[1]}</span>
        </div>
      )}
      {props.hint && <p className="text-[11px] leading-snug text-neutral-500">{props.hint}</p>}
    </div>
  );
}

/** A labelled on/off switch. */
export function Switch(props: {
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
  hint?: string;
  ariaLabel?: string;
}) {
  return (
    <div className="space-y-1">
      <label className="flex items-center justify-between gap-3 text-xs font-medium text-neutral-800">
        <span>{props.label}</span>
        <button
          type="button"
          role="switch"
          aria-checked={props.checked}
          aria-label={props.ariaLabel ?? props.label}
          onClick={() => props.onChange(!props.checked)}
          className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${
            props.checked ? 'bg-neutral-900' : 'bg-neutral-300'
          }`}
        >
          <span
            className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${
              props.checked ? 'left-4.5' : 'left-0.5'
            }`}
          />
        </button>
      </label>
      {props.hint && <p className="text-[11px] leading-snug text-neutral-500">{props.hint}</p>}
    </div>
  );
}
