// The Taper section: live preview switch and the two taper blocks, each with its graph.
import { useRef, type PointerEvent } from 'react';
import type { BrushDefinition } from '../../engine/brushTypes';
import {
  TAPER_GRAPH_HEIGHT,
  TAPER_GRAPH_WIDTH,
  taperCaption,
  taperHandleValue,
  taperSilhouettePath,
  type TipCurve,
} from './creatorRules';
import { Slider, Switch } from './Slider';
import { GroupTitle } from './SpecSlider';

type Change = (patch: Record<string, unknown>) => void;

interface TaperFields {
  start: string;
  end: string;
  link: string;
  size: string;
  opacity: string;
  tip: string;
}

const fieldsOf = (prefix: 'pressure' | 'nonPressure'): TaperFields => ({
  start: `${prefix}TaperStart`,
  end: `${prefix}TaperEnd`,
  link: `${prefix}TaperLinkTips`,
  size: `${prefix}TaperSize`,
  opacity: `${prefix}TaperOpacity`,
  tip: `${prefix}TaperTip`,
});

const BLOCKS = [
  {
    title: 'Pressure taper',
    hint: 'Used with a pressure-sensitive stylus. Drag the handles to set how much of the stroke tapers at each end.',
    fields: fieldsOf('pressure'),
  },
  {
    title: 'Non-pressure taper',
    hint: 'Used with a mouse, trackpad, or finger — anytime input is not pressure-sensitive.',
    fields: fieldsOf('nonPressure'),
  },
] as const;

/** The fields a dragged handle sets: its own end, and both while the tips are linked. */
export function taperHandlePatch(
  fields: { start: string; end: string },
  handle: 'start' | 'end',
  value: number,
  linked: boolean,
): Record<string, number> {
  if (linked) return { [fields.start]: value, [fields.end]: value };
  return { [fields[handle]]: value };
}

function TaperGraph(props: {
  start: number;
  end: number;
  sharpness: number;
  curve: TipCurve;
  onHandle: (handle: 'start' | 'end', value: number) => void;
}) {
  const dragging = useRef<'start' | 'end' | null>(null);
  const move = (event: PointerEvent<SVGSVGElement>) => {
    const handle = dragging.current;
    if (!handle) return;
    const box = event.currentTarget.getBoundingClientRect();
    const distance = handle === 'start' ? event.clientX - box.left : box.right - event.clientX;
    props.onHandle(handle, taperHandleValue(distance, box.width));
  };
  const handle = (which: 'start' | 'end', x: number) => (
    <circle
      role="slider"
      aria-label={which === 'start' ? 'Start taper' : 'End taper'}
      aria-valuenow={which === 'start' ? props.start : props.end}
      aria-valuemin={0}
      aria-valuemax={50}
      cx={x}
      cy={TAPER_GRAPH_HEIGHT / 2}
      r={5}
      className="cursor-ew-resize fill-white stroke-neutral-900"
      strokeWidth={2}
      onPointerDown={(event) => {
        event.currentTarget.ownerSVGElement?.setPointerCapture(event.pointerId);
        dragging.current = which;
      }}
    />
  );
  return (
    <figure className="m-0">
      <svg
        viewBox={`0 0 ${TAPER_GRAPH_WIDTH} ${TAPER_GRAPH_HEIGHT}`}
        width={TAPER_GRAPH_WIDTH}
        height={TAPER_GRAPH_HEIGHT}
        className="touch-none overflow-visible rounded-md bg-neutral-100"
        onPointerMove={move}
        onPointerUp={() => {
          dragging.current = null;
        }}
      >
        <path
          d={taperSilhouettePath(props.start, props.end, props.sharpness, props.curve)}
          className="fill-neutral-800"
        />
        {handle('start', (props.start / 100) * TAPER_GRAPH_WIDTH)}
        {handle('end', TAPER_GRAPH_WIDTH - (props.end / 100) * TAPER_GRAPH_WIDTH)}
      </svg>
      <figcaption className="sr-only">{taperCaption(props.start, props.end)}</figcaption>
    </figure>
  );
}

export function TaperSection(props: {
  definition: BrushDefinition;
  change: Change;
  curve: TipCurve;
}) {
  const { definition: d, change } = props;
  const num = (field: string) => Number(d[field] ?? 0);
  return (
    <div className="space-y-4">
      <Switch
        label="Preview while drawing"
        checked={d.taperLivePreview}
        onChange={(on) => change({ taperLivePreview: on })}
        hint="Show start and end taper as you draw. Turn off to reveal taper only when you lift the pen or finger."
      />
      {BLOCKS.map(({ title, hint, fields }) => (
        <div key={title} className="space-y-3" data-taper-block={title}>
          <GroupTitle>{title}</GroupTitle>
          <p className="text-[11px] leading-snug text-neutral-500">{hint}</p>
          <TaperGraph
            start={num(fields.start)}
            end={num(fields.end)}
            sharpness={num(fields.tip)}
            curve={props.curve}
            onHandle={(handle, value) =>
              change(taperHandlePatch(fields, handle, value, Boolean(d[fields.link])))
            }
          />
          <Switch
            label="Link tip sizes"
            checked={Boolean(d[fields.link])}
            onChange={(on) =>
              change(
                on
                  ? { [fields.link]: true, [fields.end]: num(fields.start) }
                  : { [fields.link]: false },
              )
            }
          />
          <Slider
            label="Size"
            value={num(fields.size)}
            min={0}
            max={100}
            text={`${Math.round(num(fields.size))}%`}
            onChange={(v) => change({ [fields.size]: v })}
          />
          <Slider
            label="Opacity"
            value={num(fields.opacity)}
            min={0}
            max={100}
            text={`${Math.round(num(fields.opacity))}%`}
            ends={['Opaque', 'Transparent']}
            trackClassName="rounded-full bg-gradient-to-r from-neutral-900 to-neutral-200"
            onChange={(v) => change({ [fields.opacity]: v })}
          />
          <Slider
            label="Sharpness"
            value={num(fields.tip)}
            min={0}
            max={100}
            text={`${Math.round(num(fields.tip))}%`}
            ends={['Sharp', 'Blunt']}
            onChange={(v) => change({ [fields.tip]: v })}
          />
        </div>
      ))}
    </div>
  );
}
