import type { ReactNode } from 'react';
import { DialogFrame } from '../common/DialogFrame';

/**
 * A dialog over a dark backdrop; the backdrop, "Close" and Escape close it. A wide one keeps one
 * height whatever it shows.
 */
export function Dialog({
  label,
  onClose,
  wide = false,
  children,
}: {
  label: string;
  onClose: () => void;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <DialogFrame
      label={label}
      onBackdrop={onClose}
      onEscape={onClose}
      dim="dark"
      width={wide ? 'wide' : 'normal'}
      steadyHeight={wide}
    >
      <button
        type="button"
        aria-label="Close"
        className="absolute top-3 right-3 text-neutral-500 hover:text-neutral-900"
        onClick={onClose}
      >
        ×
      </button>
      {children}
    </DialogFrame>
  );
}
