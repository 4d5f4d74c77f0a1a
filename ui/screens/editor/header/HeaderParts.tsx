import type { ReactNode } from 'react';
import { Icon } from '../../common/Icon';

export const ICON_BUTTON =
  'relative inline-flex h-8 w-8 items-center justify-center rounded-lg text-neutral-600 hover:bg-neutral-100 hover:text-neutral-900 disabled:pointer-events-none disabled:opacity-40';
export const TEXT_BUTTON =
  'relative inline-flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-xs font-medium text-neutral-700 hover:bg-neutral-100 disabled:opacity-60';
export const POPOVER =
  'absolute top-full z-40 mt-2 rounded-xl border border-neutral-200 bg-white p-3 text-neutral-900 shadow-lg';

/**
 * A hover and focus tooltip under a header control (the control carries the accessible name).
 * It stays hidden while the control's popover is open, which it would cover.
 */
export function Tip({
  label,
  shortcut,
  hidden = false,
}: {
  label: string;
  shortcut?: string;
  hidden?: boolean;
}) {
  const shown = hidden ? '' : 'group-hover:flex group-focus-visible:flex';
  return (
    <span
      aria-hidden="true"
      data-tip=""
      className={`pointer-events-none absolute top-full left-1/2 z-50 mt-1.5 hidden -translate-x-1/2 items-center gap-1.5 rounded-md bg-neutral-900 px-2 py-1 text-[11px] whitespace-nowrap text-white ${shown}`}
    >
      {label}
      {shortcut && <kbd className="font-mono text-[10px] opacity-70">{shortcut}</kbd>}
    </span>
  );
}

/** A square icon button with its name as tooltip. */
export function IconButton(props: {
  label: string;
  icon: string;
  shortcut?: string;
  disabled?: boolean;
  pressed?: boolean;
  /** Given for a button with a popover: whether it is open (its tooltip then hides). */
  expanded?: boolean;
  onClick: () => void;
  children?: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={props.label}
      aria-pressed={props.pressed}
      aria-expanded={props.expanded}
      disabled={props.disabled}
      onClick={props.onClick}
      className={`group ${ICON_BUTTON}`}
    >
      <Icon name={props.icon} className="text-base" />
      {props.children}
      <Tip
        label={props.label}
        hidden={props.expanded === true}
        {...(props.shortcut ? { shortcut: props.shortcut } : {})}
      />
    </button>
  );
}
