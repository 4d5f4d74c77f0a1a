// A panel that hangs to the right of a tool-column item and closes on a press outside it or on
// Escape.
import { useRef, type ReactNode } from 'react';
import { useDismiss } from '../../common/useDismiss';

export const PANEL_CLASS =
  'absolute left-full top-0 z-30 ml-2 rounded-xl border border-neutral-200 bg-white p-2 text-sm text-neutral-900 shadow-lg';

/**
 * The item and its panel in one box, so a press on the item itself is not "outside" (the item
 * toggles the panel on its own). `onDismiss` is given while the panel is open.
 */
export function ItemWithPanel({
  item,
  panel,
  onDismiss,
}: {
  item: ReactNode;
  panel: ReactNode;
  onDismiss: (() => void) | null;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onDismiss);
  return (
    <div ref={ref} className="relative">
      {item}
      {panel}
    </div>
  );
}

export function MenuRow({
  label,
  checked,
  onChoose,
  icon,
  trailing,
}: {
  label: string;
  checked?: boolean;
  onChoose: () => void;
  icon?: ReactNode;
  trailing?: ReactNode;
}) {
  return (
    <button
      type="button"
      role={checked === undefined ? 'menuitem' : 'menuitemradio'}
      aria-checked={checked}
      className={`flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left whitespace-nowrap hover:bg-neutral-100 ${checked ? 'bg-neutral-100 font-medium' : ''}`}
      onClick={onChoose}
    >
      {icon}
      <span className="flex-1">{label}</span>
      {trailing}
    </button>
  );
}
