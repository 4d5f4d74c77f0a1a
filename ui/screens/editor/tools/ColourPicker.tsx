// The main colour's picker. It keeps no colour of its own: hue, saturation and brightness are read
// from the current colour on every render and every pick writes a colour back.
import { useState, type KeyboardEvent, type PointerEvent } from 'react';
import { hexFieldColour, hexFieldText, hexToHsv, hsvToHex, type Hsv } from './colour';
import { PANEL_CLASS } from './Popover';

const fraction = (value: number, start: number, length: number): number =>
  length > 0 ? Math.min(1, Math.max(0, (value - start) / length)) : 0;

function SaturationSquare({ hsv, onPick }: { hsv: Hsv; onPick: (hsv: Hsv) => void }) {
  const pick = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const s = Math.round(fraction(event.clientX, box.left, box.width) * 100);
    const v = Math.round((1 - fraction(event.clientY, box.top, box.height)) * 100);
    onPick({ h: hsv.h, s, v });
  };
  const onKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const steps: Record<string, [number, number]> = {
      ArrowLeft: [-1, 0],
      ArrowRight: [1, 0],
      ArrowUp: [0, 1],
      ArrowDown: [0, -1],
    };
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const clamp = (value: number) => Math.min(100, Math.max(0, value));
    onPick({ h: hsv.h, s: clamp(hsv.s + step[0]), v: clamp(hsv.v + step[1]) });
  };
  return (
    <div
      role="slider"
      tabIndex={0}
      aria-label="Saturation and brightness"
      aria-valuetext={`Saturation ${hsv.s}%, brightness ${hsv.v}%`}
      aria-valuenow={hsv.s}
      className="relative h-36 w-full cursor-crosshair touch-none rounded-lg"
      style={{
        background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, hsl(${hsv.h} 100% 50%))`,
      }}
      onPointerDown={(event) => {
        event.currentTarget.setPointerCapture(event.pointerId);
        pick(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture(event.pointerId)) pick(event);
      }}
      onKeyDown={onKey}
    >
      <span
        className="pointer-events-none absolute h-3 w-3 -translate-x-1/2 translate-y-1/2 rounded-full border-2 border-white shadow"
        style={{ left: `${hsv.s}%`, bottom: `${hsv.v}%` }}
      />
    </div>
  );
}

function HexField({ colour, onApply }: { colour: string; onApply: (hex: string) => void }) {
  // The typed text while the field is being edited; the colour's own text otherwise.
  const [draft, setDraft] = useState<{ text: string; colour: string } | null>(null);
  const text = draft && draft.colour === colour ? draft.text : colour.toUpperCase();
  return (
    <input
      aria-label="Hex colour"
      className="w-24 rounded-md border border-neutral-300 bg-white px-2 py-1 font-mono text-xs uppercase"
      value={text}
      maxLength={7}
      spellCheck={false}
      onChange={(event) => {
        const kept = hexFieldText(event.target.value);
        const applied = hexFieldColour(kept);
        setDraft({ text: kept, colour: applied ?? colour });
        if (applied) onApply(applied);
      }}
      onBlur={() => setDraft(null)}
    />
  );
}

export function ColourPicker({
  colour,
  onChange,
}: {
  colour: string;
  onChange: (hex: string) => void;
}) {
  const hsv = hexToHsv(colour);
  const pick = (next: Hsv) => onChange(hsvToHex(next));
  return (
    <div role="dialog" aria-label="Colour picker" className={`${PANEL_CLASS} w-56 space-y-2`}>
      <SaturationSquare hsv={hsv} onPick={pick} />
      <input
        type="range"
        aria-label="Hue"
        min={0}
        max={359}
        step={1}
        value={hsv.h}
        className="h-3 w-full cursor-pointer appearance-none rounded-full"
        style={{
          background: 'linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)',
        }}
        onChange={(event) => pick({ ...hsv, h: Number(event.target.value) })}
      />
      <div className="flex items-center gap-2">
        <span
          aria-hidden="true"
          className="h-7 w-7 rounded-md border border-neutral-300"
          style={{ background: colour }}
        />
        <HexField colour={colour} onApply={onChange} />
      </div>
    </div>
  );
}
