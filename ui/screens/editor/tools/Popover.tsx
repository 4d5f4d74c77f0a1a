// A panel that hangs to the right of a tool-column item and closes on a press outside it.
import { useEffect, useRef, type ReactNode } from 'react';

export const PANEL_CLASS =
  'absolute left-full top-0 z-30 ml-2 rounded-xl border border-neutral-200 bg-white p-2 text-sm text-neutral-900 shadow-lg';

export function useOutsidePress(onOutside: (() => void) | null) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!onOutside) return undefined;
    const onPress = (event: PointerEvent) => {
      const node = ref.current;
      if (node && event.target instanceof Node && !node.contains(event.target)) onOutside();
    };
    window.addEventListener('pointerdown', onPress, true);
    return () => window.removeEventListener('pointerdown', onPress, true);
  }, [onOutside]);
  return ref;
}

/**
 * The item and its panel in one box, so a press on the item itself is not "outside" (the item
 * toggles the panel on its own).
 */
export function ItemWithPanel({
  item,
  panel,
  onOutside,
}: {
  item: ReactNode;
  panel: ReactNode;
  onOutside: (() => void) | null;
}) {
  const ref = useOutsidePress(onOutside);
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
