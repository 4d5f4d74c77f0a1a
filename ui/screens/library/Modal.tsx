import type { ReactNode } from 'react';
import { DialogFrame } from '../common/DialogFrame';

interface ModalProps {
  label: string;
  onBackdrop: () => void;
  onEscape?: () => void;
  children: ReactNode;
}

/** A centred dialog over a dimmed page; the page behind does not scroll while it is open. */
export function Modal({ label, onBackdrop, onEscape, children }: ModalProps) {
  return (
    <DialogFrame label={label} onBackdrop={onBackdrop} onEscape={onEscape}>
      {children}
    </DialogFrame>
  );
}

export const PRIMARY_BUTTON =
  'rounded-lg bg-neutral-900 px-3 py-1.5 text-sm font-medium text-white hover:bg-neutral-700 disabled:opacity-50';
export const SECONDARY_BUTTON =
  'rounded-lg border border-neutral-300 bg-white px-3 py-1.5 text-sm text-neutral-800 hover:bg-neutral-100 disabled:opacity-50';
export const DANGER_BUTTON =
  'rounded-lg bg-red-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-red-500 disabled:opacity-50';

export function Spinner() {
  return (
    <span
      aria-hidden="true"
      className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-current border-t-transparent"
    />
  );
}
