// The controls of the floating bar under a selection.
import { useEffect, useRef, type ReactNode } from 'react';
import { Icon } from '../../common/Icon';

const BUTTON =
  'inline-flex h-7 min-w-7 items-center justify-center rounded-md px-1.5 text-neutral-700 hover:bg-neutral-100 disabled:opacity-40';
const PRESSED = 'bg-neutral-200 text-neutral-900';

/** One button of the bar; its label is its tooltip unless `title` says more. */
function BarButton(props: {
  label: string;
  title?: string;
  /** Given for an on/off button, which then shows as pressed while on. */
  pressed?: boolean;
  /** Classes besides the bar's button look. */
  look?: string;
  disabled?: boolean | undefined;
  onClick: () => void;
  children: ReactNode;
}) {
  const look = props.look ? ` ${props.look}` : '';
  const pressed = props.pressed === undefined ? '' : ` ${props.pressed ? PRESSED : ''}`;
  return (
    <button
      type="button"
      className={`${BUTTON}${look}${pressed}`}
      aria-label={props.label}
      aria-pressed={props.pressed}
      title={props.title ?? props.label}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

export function Divider() {
  return <span aria-hidden="true" className="mx-0.5 h-5 w-px bg-neutral-200" />;
}

export function ColorOpacityControl(props: {
  color: string;
  opacity: number;
  onColorInput: (hex: string) => void;
  onColorCommit: () => void;
  onOpacityInput: (value: number) => void;
  onOpacityCommit: () => void;
}) {
  const picker = useRef<HTMLInputElement>(null);
  const commit = useRef(props.onColorCommit);
  useEffect(() => {
    commit.current = props.onColorCommit;
  });
  // React reports every colour while picking; the native change event is the picker closing.
  useEffect(() => {
    const input = picker.current;
    if (!input) return;
    const closed = () => commit.current();
    input.addEventListener('change', closed);
    return () => input.removeEventListener('change', closed);
  }, []);
  return (
    <span className="flex items-center gap-1.5">
      <input
        ref={picker}
        type="color"
        aria-label="Colour"
        title="Colour"
        className="h-6 w-6 cursor-pointer rounded border border-neutral-300 bg-transparent p-0"
        value={props.color}
        onChange={(event) => props.onColorInput(event.currentTarget.value)}
      />
      <input
        type="range"
        aria-label="Opacity"
        min={1}
        max={100}
        step={1}
        className="w-16 accent-blue-500"
        value={props.opacity}
        onChange={(event) => props.onOpacityInput(Number(event.currentTarget.value))}
        onPointerUp={props.onOpacityCommit}
        onKeyUp={props.onOpacityCommit}
      />
      <span className="w-8 text-xs text-neutral-500 tabular-nums">{props.opacity}%</span>
    </span>
  );
}

export function MirrorButtons(props: { onHorizontal: () => void; onVertical: () => void }) {
  return (
    <>
      <BarButton
        label="Mirror horizontal"
        title="Mirror horizontal (Shift+H)"
        onClick={props.onHorizontal}
      >
        <Icon name="fi-rr-reflect-horizontal" />
      </BarButton>
      <BarButton
        label="Mirror vertical"
        title="Mirror vertical (Shift+V)"
        onClick={props.onVertical}
      >
        <Icon name="fi-rr-reflect-vertical" />
      </BarButton>
    </>
  );
}

export function DeleteButton(props: { onDelete: () => void; disabled?: boolean }) {
  return (
    <BarButton
      label="Delete"
      look="text-red-600 hover:text-red-700"
      disabled={props.disabled}
      onClick={props.onDelete}
    >
      <Icon name="fi-rr-trash" />
    </BarButton>
  );
}

export function AspectLockButton(props: { locked: boolean; onToggle: () => void }) {
  return (
    <BarButton
      label={props.locked ? 'Unlock aspect ratio' : 'Lock aspect ratio'}
      pressed={props.locked}
      onClick={props.onToggle}
    >
      <Icon name={props.locked ? 'fi-rr-lock' : 'fi-rr-unlock'} />
    </BarButton>
  );
}

export function FillToggle(props: { filled: boolean; onToggle: () => void }) {
  return (
    <BarButton
      label={props.filled ? 'Remove fill' : 'Fill shape'}
      pressed={props.filled}
      onClick={props.onToggle}
    >
      <Icon name="fi-rr-fill" />
    </BarButton>
  );
}

export function LineWidthSlider(props: {
  width: number;
  onInput: (width: number) => void;
  onCommit: () => void;
}) {
  const shown = Math.min(Math.max(1, Math.round(props.width)), 100);
  return (
    <label className="flex items-center gap-1.5 text-xs text-neutral-600">
      Width
      <input
        type="range"
        aria-label="Width"
        min={1}
        max={100}
        step={1}
        className="w-20 accent-blue-500"
        value={shown}
        onChange={(event) => props.onInput(Number(event.currentTarget.value))}
        onPointerUp={props.onCommit}
        onKeyUp={props.onCommit}
      />
      <span className="w-6 tabular-nums">{shown}</span>
    </label>
  );
}

/** A user font the text controls offer. */
export interface OverlayFont {
  id: string;
  name: string;
}

export function TextStyleControls(props: {
  bold: boolean;
  italic: boolean;
  userFontId: string | null;
  fonts: readonly OverlayFont[];
  fontsLoading: boolean;
  onBold: () => void;
  onItalic: () => void;
  onFont: (fontId: string | null) => void;
}) {
  return (
    <>
      <BarButton label="Bold" look="font-bold" pressed={props.bold} onClick={props.onBold}>
        B
      </BarButton>
      <BarButton label="Italic" look="italic" pressed={props.italic} onClick={props.onItalic}>
        I
      </BarButton>
      <select
        aria-label="Font"
        className="h-7 max-w-36 rounded-md border border-neutral-200 bg-white px-1 text-xs text-neutral-800"
        disabled={props.fontsLoading}
        value={props.userFontId ?? ''}
        onChange={(event) => props.onFont(event.currentTarget.value || null)}
      >
        <option value="">System default</option>
        {props.fonts.map((font) => (
          <option
            key={font.id}
            value={font.id}
            style={{ fontFamily: `"quillmoth-font-${font.id.replace(/-/g, '')}", sans-serif` }}
          >
            {font.name}
          </option>
        ))}
      </select>
    </>
  );
}
