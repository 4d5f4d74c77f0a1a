import { useState, type ReactNode } from 'react';
import {
  readGlobalAutosave,
  readGridSize,
  readLibraryCols,
  readShowGrid,
  readThemePreference,
  setLibraryCols,
  writeGlobalAutosave,
  writeGridSize,
  writeShowGrid,
  type ThemePreference,
} from '../shell/preferences';
import { setThemePreference } from '../shell/theme';

const THEMES: readonly { id: ThemePreference; label: string }[] = [
  { id: 'light', label: 'Light' },
  { id: 'dark', label: 'Dark' },
  { id: 'system', label: 'System' },
];

function Row({ title, hint, children }: { title: string; hint: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 border-b border-neutral-100 py-3">
      <div>
        <p className="font-medium">{title}</p>
        <p className="text-xs text-neutral-500">{hint}</p>
      </div>
      {children}
    </div>
  );
}

function Switch({
  label,
  on,
  onChange,
}: {
  label: string;
  on: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-label={label}
      aria-checked={on}
      className={`h-6 w-11 shrink-0 rounded-full p-0.5 ${on ? 'bg-neutral-900' : 'bg-neutral-300'}`}
      onClick={() => onChange(!on)}
    >
      <span
        className={`block h-5 w-5 rounded-full bg-white transition ${on ? 'translate-x-5' : ''}`}
      />
    </button>
  );
}

const choiceClass = (chosen: boolean) =>
  `rounded-lg border px-3 py-1 text-sm ${chosen ? 'border-neutral-900 bg-neutral-900 text-white' : 'border-neutral-300'}`;

/** Theme, auto-save, grid and library layout, stored on every change. */
export function PreferencesPanel() {
  const [theme, setTheme] = useState(readThemePreference);
  const [autosave, setAutosave] = useState(readGlobalAutosave);
  const [showGrid, setShowGrid] = useState(readShowGrid);
  const [gridSize, setGridSize] = useState(readGridSize);
  const [columns, setColumns] = useState(readLibraryCols);

  return (
    <section className="text-sm">
      <h3 className="text-base font-semibold">Preferences</h3>
      <Row title="Appearance" hint="Use a light or dark interface, or match your system setting.">
        <div className="flex gap-1">
          {THEMES.map((option) => (
            <button
              key={option.id}
              type="button"
              aria-pressed={theme === option.id}
              className={choiceClass(theme === option.id)}
              onClick={() => {
                setTheme(option.id);
                setThemePreference(option.id);
              }}
            >
              {option.label}
            </button>
          ))}
        </div>
      </Row>
      <Row
        title="Auto-save by default"
        hint="New sketches will have auto-save enabled automatically."
      >
        <Switch
          label="Auto-save by default"
          on={autosave}
          onChange={(on) => {
            setAutosave(on);
            writeGlobalAutosave(on);
          }}
        />
      </Row>
      <Row title="Show canvas grid" hint="Display a subtle grid on the canvas when sketching.">
        <Switch
          label="Show canvas grid"
          on={showGrid}
          onChange={(on) => {
            setShowGrid(on);
            writeShowGrid(on);
          }}
        />
      </Row>
      <Row
        title="Grid spacing"
        hint="Approximate square size. The grid always fits the canvas so squares are not cut off at the edges."
      >
        <label className="flex items-center gap-2">
          <input
            type="range"
            aria-label="Grid spacing"
            min={8}
            max={80}
            step={2}
            className="accent-neutral-900"
            value={gridSize}
            onChange={(event) => {
              const size = Number(event.target.value);
              setGridSize(size);
              writeGridSize(size);
            }}
          />
          <span className="w-12 text-right font-mono">{gridSize}px</span>
        </label>
      </Row>
      <Row
        title="Sketches per row"
        hint="How many sketches appear in each row on the library page."
      >
        <div className="flex gap-1">
          {[2, 3, 4, 5, 6].map((count) => (
            <button
              key={count}
              type="button"
              aria-pressed={columns === count}
              className={choiceClass(columns === count)}
              onClick={() => {
                setColumns(count);
                setLibraryCols(count);
              }}
            >
              {count}
            </button>
          ))}
        </div>
      </Row>
    </section>
  );
}
