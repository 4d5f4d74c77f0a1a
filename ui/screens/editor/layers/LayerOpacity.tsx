// The active layer's opacity: live while the slider moves, one history step when it is let go.
import { useState } from 'react';
import type { LayerInfo, SketchEngine } from '../../../engine';

export function LayerOpacity({ engine, layer }: { engine: SketchEngine; layer: LayerInfo }) {
  // The value being dragged; the engine's own value otherwise.
  const [draft, setDraft] = useState<{ id: string; value: number } | null>(null);
  const value = draft && draft.id === layer.id ? draft.value : layer.opacity;
  const commit = () => {
    if (!draft) return;
    setDraft(null);
    engine.commitVectorTransform();
  };
  return (
    <label className="block px-1 text-xs">
      <span className="flex justify-between text-neutral-600">
        <span>Layer opacity</span>
        <span className="tabular-nums">{value}%</span>
      </span>
      <input
        type="range"
        aria-label="Layer opacity"
        min={1}
        max={100}
        step={1}
        value={value}
        className="w-full"
        onChange={(event) => {
          const next = Number(event.target.value);
          setDraft({ id: layer.id, value: next });
          engine.setLayerOpacity(layer.id, next, true);
        }}
        onPointerUp={commit}
        onKeyUp={commit}
        onBlur={commit}
      />
    </label>
  );
}
