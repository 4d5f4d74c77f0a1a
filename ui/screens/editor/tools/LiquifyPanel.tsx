// Liquify's panel: the distortion mode and its four settings.
import { LIQUIFY_MODES, LIQUIFY_SLIDERS } from './toolTable';
import type { ToolState } from './useToolState';

export function LiquifyPanel({ tools, onClose }: { tools: ToolState; onClose: () => void }) {
  return (
    <section
      aria-label="Liquify"
      className="absolute left-full top-0 z-20 ml-2 w-52 rounded-xl border border-neutral-200 bg-white p-3 text-sm text-neutral-900 shadow-lg"
    >
      <div className="mb-2 flex items-center justify-between">
        <h3 className="font-semibold">Liquify</h3>
        <button
          type="button"
          aria-label="Close liquify panel"
          className="rounded px-1 text-neutral-500 hover:bg-neutral-100"
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <div role="radiogroup" aria-label="Liquify mode" className="grid grid-cols-2 gap-1">
        {LIQUIFY_MODES.map((mode) => (
          <button
            key={mode.id}
            type="button"
            role="radio"
            aria-checked={tools.liquify.mode === mode.id}
            className={`rounded-md px-2 py-1 text-left text-xs ${
              tools.liquify.mode === mode.id
                ? 'bg-neutral-900 text-white'
                : 'bg-neutral-100 hover:bg-neutral-200'
            }`}
            onClick={() => tools.setLiquifySettings({ mode: mode.id })}
          >
            {mode.label}
          </button>
        ))}
      </div>
      <div className="mt-3 space-y-2">
        {LIQUIFY_SLIDERS.map((slider) => (
          <label key={slider.key} className="block text-xs">
            <span className="flex justify-between text-neutral-600">
              <span>{slider.label}</span>
              <span className="tabular-nums">{tools.liquify[slider.key]}</span>
            </span>
            <input
              type="range"
              aria-label={`Liquify ${slider.label}`}
              min={slider.min}
              max={slider.max}
              step={1}
              value={tools.liquify[slider.key]}
              className="w-full"
              onChange={(event) =>
                tools.setLiquifySettings({ [slider.key]: Number(event.target.value) })
              }
            />
          </label>
        ))}
      </div>
    </section>
  );
}
