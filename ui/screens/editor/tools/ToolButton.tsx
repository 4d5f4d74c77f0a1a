import type { ReactNode } from 'react';
import { Icon } from '../../common/Icon';

/** One square button of the tool column, named by its label. */
export function ToolButton({
  label,
  icon,
  active = false,
  disabled = false,
  expanded,
  onClick,
  children,
}: {
  label: string;
  /** A glyph of the icon font by name, or a drawn one. */
  icon: string | ReactNode;
  active?: boolean;
  disabled?: boolean;
  /** Whether the button's menu or panel is open, for buttons that have one. */
  expanded?: boolean;
  onClick: () => void;
  children?: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={active}
      aria-expanded={expanded}
      disabled={disabled}
      className={`relative flex h-9 w-9 items-center justify-center rounded-lg text-base transition ${
        active
          ? 'bg-neutral-900 text-white'
          : 'text-neutral-700 hover:bg-neutral-100 disabled:hover:bg-transparent'
      } disabled:cursor-not-allowed disabled:opacity-35`}
      onClick={onClick}
    >
      {typeof icon === 'string' ? <Icon name={icon} /> : icon}
      {children}
    </button>
  );
}
