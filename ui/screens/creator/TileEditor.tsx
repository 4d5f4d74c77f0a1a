// The Auto-repeat editor: the grain tile repeated over the window with pan and zoom, and the six
// tile settings.
import { useEffect, useRef, useState } from 'react';
import { BUTTON } from './ChoicePicker';
import { clampTileZoom, maskHardnessLabel, wheelZoom } from './creatorRules';
import { Slider, Switch } from './Slider';
import type { Creator } from './useCreator';

interface View {
  zoom: number;
  x: number;
  y: number;
}

const HOME: View = { zoom: 1, x: 0, y: 0 };

function useTileImage(url: string | undefined): HTMLImageElement | null {
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  useEffect(() => {
    if (!url) return undefined;
    const img = new Image();
    let live = true;
    img.onload = () => {
      if (live) setImage(img);
    };
    img.src = url;
    return () => {
      live = false;
    };
  }, [url]);
  return image;
}

function TileCanvas({
  url,
  view,
  onPan,
}: {
  url: string | undefined;
  view: View;
  onPan: (dx: number, dy: number) => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const image = useTileImage(url);
  const [size, setSize] = useState({ width: 1, height: 1 });
  const drag = useRef<{ x: number; y: number } | null>(null);
  useEffect(() => {
    const element = canvas.current;
    if (!element) return undefined;
    const observer = new ResizeObserver(() => {
      setSize({ width: element.clientWidth, height: element.clientHeight });
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context) return;
    const ratio = Math.min(2, window.devicePixelRatio || 1);
    element.width = Math.max(1, Math.round(size.width * ratio));
    element.height = Math.max(1, Math.round(size.height * ratio));
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.fillStyle = '#fafafa';
    context.fillRect(0, 0, size.width, size.height);
    if (!image) return;
    const pattern = context.createPattern(image, 'repeat');
    if (!pattern) return;
    context.translate(size.width / 2 + view.x, size.height / 2 + view.y);
    context.scale(view.zoom, view.zoom);
    context.fillStyle = pattern;
    const reach = Math.max(size.width, size.height) / view.zoom;
    context.fillRect(-reach, -reach, reach * 2, reach * 2);
  }, [image, size, view]);
  return (
    <canvas
      ref={canvas}
      data-testid="tile-canvas"
      className="h-full w-full cursor-grab touch-none"
      onPointerDown={(event) => {
        event.currentTarget.setPointerCapture(event.pointerId);
        drag.current = { x: event.clientX, y: event.clientY };
      }}
      onPointerMove={(event) => {
        if (!drag.current) return;
        onPan(event.clientX - drag.current.x, event.clientY - drag.current.y);
        drag.current = { x: event.clientX, y: event.clientY };
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
    />
  );
}

export function TileEditor({ creator }: { creator: Creator }) {
  const { definition: d, change, grain } = creator;
  const [view, setView] = useState<View>(HOME);
  const zoomBy = (factor: number) =>
    setView((v) => ({ ...v, zoom: clampTileZoom(v.zoom * factor) }));
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, []);
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Auto-repeat"
      className="fixed inset-x-0 top-8 bottom-0 z-50 flex flex-col bg-white text-neutral-900"
    >
      <header className="flex items-center justify-between border-b border-neutral-200 px-6 py-3">
        <div>
          <h3 className="text-base font-semibold">Auto-repeat</h3>
          <p className="text-xs text-neutral-500">
            {grain?.name ? `Tiling “${grain.name}”` : 'Tune how your photo tiles as grain.'}
          </p>
        </div>
        <button
          type="button"
          className="rounded-lg bg-neutral-900 px-4 py-1.5 text-sm text-white"
          onClick={creator.closeTileEditor}
        >
          Done
        </button>
      </header>
      <div className="flex min-h-0 flex-1">
        <div
          className="relative min-w-0 flex-1"
          onWheel={(event) => {
            const delta = event.deltaY;
            setView((v) => ({ ...v, zoom: wheelZoom(v.zoom, delta) }));
          }}
        >
          <TileCanvas
            url={grain?.image}
            view={view}
            onPan={(dx, dy) => setView((v) => ({ ...v, x: v.x + dx, y: v.y + dy }))}
          />
          {creator.updatingTexture && (
            <p
              role="status"
              className="absolute top-3 left-3 rounded bg-white/90 px-2 py-1 text-xs text-neutral-700"
            >
              Updating texture…
            </p>
          )}
          <div className="absolute bottom-3 left-3 flex items-center gap-2 rounded-lg bg-white/90 p-1 text-xs">
            <button
              type="button"
              className={BUTTON}
              aria-label="Zoom out"
              onClick={() => zoomBy(1 / 1.2)}
            >
              −
            </button>
            <span className="w-12 text-center tabular-nums" data-testid="tile-zoom">
              {Math.round(view.zoom * 100)}%
            </span>
            <button
              type="button"
              className={BUTTON}
              aria-label="Zoom in"
              onClick={() => zoomBy(1.2)}
            >
              +
            </button>
            <button type="button" className={BUTTON} onClick={() => setView(HOME)}>
              Reset
            </button>
          </div>
        </div>
        <aside className="w-72 shrink-0 space-y-4 overflow-y-auto border-l border-neutral-200 p-4">
          <Slider
            label="Grain scale"
            value={d.grainTileScale}
            min={25}
            max={400}
            text={(d.grainTileScale / 100).toFixed(1)}
            onChange={(v) => change({ grainTileScale: v })}
          />
          <Slider
            label="Rotate"
            value={d.grainTileRotate}
            min={-180}
            max={180}
            text={`${Math.round(d.grainTileRotate)}°`}
            onChange={(v) => change({ grainTileRotate: Math.round(v) })}
          />
          <Slider
            label="Border overlap"
            value={d.grainTileBorderOverlap}
            min={0}
            max={100}
            text={String(Math.round(d.grainTileBorderOverlap))}
            onChange={(v) => change({ grainTileBorderOverlap: Math.round(v) })}
          />
          <Slider
            label="Mask hardness"
            value={d.grainTileMaskHardness}
            min={0}
            max={100}
            text={maskHardnessLabel(d.grainTileMaskHardness)}
            onChange={(v) => change({ grainTileMaskHardness: v })}
          />
          <Switch
            label="Mirror overlap"
            checked={d.grainTileMirrorOverlap}
            onChange={(on) => change({ grainTileMirrorOverlap: on })}
          />
          <Switch
            label="Pyramid blending"
            checked={d.grainTilePyramidBlending}
            onChange={(on) => change({ grainTilePyramidBlending: on })}
          />
        </aside>
      </div>
    </div>
  );
}
