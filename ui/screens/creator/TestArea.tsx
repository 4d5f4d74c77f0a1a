// "Test it out": a white canvas drawn on with the brush engine, the preview-only tool values and
// clearing with a confirmation.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { BrushCoreModule } from '../../engine/brushTypes';
import type { CreatorCoreModule } from '../../engine/creatorCore';
import { DialogFrame } from '../common/DialogFrame';
import { Icon } from '../common/Icon';
import { ColourPicker } from '../editor/tools/ColourPicker';
import { clamp, testCanvasRatio } from './creatorRules';
import { Slider } from './Slider';
import { TestCanvasDrawing, type PointerSample } from './testCanvasDrawing';
import type { Creator } from './useCreator';

const PICKER_WIDTH = 208;

/** The grain fields of a definition as one comparable text. */
function grainSettingsKey(definition: Readonly<Record<string, unknown>>): string {
  return JSON.stringify(Object.entries(definition).filter(([key]) => key.startsWith('grain')));
}

const PICKER_HEIGHT = 260;
const PICKER_MARGIN = 12;

function samplesOf(event: ReactPointerEvent<HTMLCanvasElement>): PointerSample[] {
  const native = event.nativeEvent;
  const list = typeof native.getCoalescedEvents === 'function' ? native.getCoalescedEvents() : [];
  return (list.length > 0 ? list : [native]).map((e) => ({
    clientX: e.clientX,
    clientY: e.clientY,
    pressure: e.pressure,
    tiltX: e.tiltX,
    tiltY: e.tiltY,
    timeStamp: e.timeStamp,
    pointerType: e.pointerType,
  }));
}

function ColourSwatch({ colour, onChange }: { colour: string; onChange: (hex: string) => void }) {
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  return (
    <div>
      <p className="text-[11px] font-medium text-neutral-600">Stroke color</p>
      <button
        type="button"
        aria-label="Stroke color"
        className="mt-1 h-8 w-8 rounded-lg border border-neutral-300"
        style={{ background: colour }}
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          setAt({
            left: clamp(
              box.right + 8,
              PICKER_MARGIN,
              window.innerWidth - PICKER_WIDTH - PICKER_MARGIN,
            ),
            top: clamp(box.top, PICKER_MARGIN, window.innerHeight - PICKER_HEIGHT - PICKER_MARGIN),
          });
        }}
      />
      {at && (
        <>
          <div className="fixed inset-0 z-40" onMouseDown={() => setAt(null)} />
          <div className="fixed z-50" style={{ left: at.left, top: at.top, width: PICKER_WIDTH }}>
            <ColourPicker colour={colour} onChange={onChange} />
          </div>
        </>
      )}
    </div>
  );
}

export function TestArea({
  core,
  creator,
}: {
  core: BrushCoreModule & CreatorCoreModule;
  creator: Creator;
}) {
  const { tool, setTool } = creator;
  const view = useRef<HTMLCanvasElement>(null);
  const drawing = useRef<TestCanvasDrawing | null>(null);
  const [confirming, setConfirming] = useState(false);
  const ratio = testCanvasRatio(window.devicePixelRatio);

  useEffect(() => {
    const element = view.current;
    if (!element) return undefined;
    const d = new TestCanvasDrawing(core, element);
    drawing.current = d;
    const observer = new ResizeObserver(() => {
      d.resize(
        Math.max(1, Math.round(element.clientWidth * ratio)),
        Math.max(1, Math.round(element.clientHeight * ratio)),
      );
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      d.dispose();
      drawing.current = null;
    };
  }, [core, ratio]);

  useEffect(() => {
    if (creator.clearSignal > 0) drawing.current?.clear();
  }, [creator.clearSignal]);

  // The strokes on the canvas are drawn again when the colour or the grain changes.
  const definitionNow = useRef(creator.definition);
  useEffect(() => {
    definitionNow.current = creator.definition;
  }, [creator.definition]);
  const grainKey = grainSettingsKey(creator.definition);
  const grainImage = creator.grain?.decoded ?? null;
  useEffect(() => {
    drawing.current?.redraw({
      definition: definitionNow.current,
      color: tool.color,
      grain: grainImage,
    });
  }, [tool.color, grainKey, grainImage]);

  const finish = () => drawing.current?.end();

  return (
    <section aria-label="Test it out" className="space-y-2">
      <div className="flex items-baseline justify-between">
        <h3 className="text-sm font-semibold text-neutral-900">Test it out</h3>
        <button
          type="button"
          aria-label="Clear canvas"
          title="Clear canvas"
          className="rounded-md p-1 text-neutral-600 hover:bg-neutral-100"
          onClick={() => setConfirming(true)}
        >
          <Icon name="fi-rr-trash" />
        </button>
      </div>
      <p className="text-[11px] text-neutral-500">
        Size, color, and opacity are preview-only — not saved with the brush.
      </p>
      <div className="flex gap-3">
        <canvas
          ref={view}
          data-testid="test-canvas"
          className="h-64 min-w-0 flex-1 touch-none rounded-xl border border-neutral-200 bg-white"
          onPointerDown={(event) => {
            if (event.button !== 0) return;
            event.currentTarget.setPointerCapture(event.pointerId);
            const [first] = samplesOf(event);
            if (!first) return;
            drawing.current?.begin(
              {
                definition: creator.definition,
                ...tool,
                stamp: creator.stamp?.decoded ?? null,
                grain: creator.grain?.decoded ?? null,
              },
              first,
              ratio,
            );
          }}
          onPointerMove={(event) => drawing.current?.add(samplesOf(event), ratio)}
          onPointerUp={finish}
          onPointerCancel={finish}
          onPointerLeave={(event) => {
            if (!event.currentTarget.hasPointerCapture(event.pointerId)) finish();
          }}
        />
        <div className="flex w-24 shrink-0 flex-col gap-3">
          <Slider
            label="Size"
            value={tool.size}
            min={1}
            max={80}
            text={String(Math.round(tool.size))}
            onChange={(v) => setTool((t) => ({ ...t, size: Math.round(v) }))}
          />
          <Slider
            label="Opac"
            value={tool.opacity}
            min={1}
            max={100}
            text={`${Math.round(tool.opacity)}%`}
            onChange={(v) => setTool((t) => ({ ...t, opacity: Math.round(v) }))}
          />
          <ColourSwatch
            colour={tool.color}
            onChange={(color) => setTool((t) => ({ ...t, color }))}
          />
        </div>
      </div>
      {confirming && (
        <DialogFrame
          label="Clear canvas?"
          onBackdrop={() => setConfirming(false)}
          onEscape={() => setConfirming(false)}
        >
          <h3 className="text-base font-semibold">Clear canvas?</h3>
          <p className="mt-1 text-sm text-neutral-500">Start fresh on the test canvas.</p>
          <div className="mt-4 flex justify-end gap-2">
            <button
              type="button"
              className="rounded-lg border border-neutral-300 px-3 py-1.5 text-sm"
              onClick={() => setConfirming(false)}
            >
              Cancel
            </button>
            <button
              type="button"
              className="rounded-lg bg-neutral-900 px-3 py-1.5 text-sm text-white"
              onClick={() => {
                drawing.current?.clear();
                setConfirming(false);
              }}
            >
              Clear
            </button>
          </div>
        </DialogFrame>
      )}
    </section>
  );
}
