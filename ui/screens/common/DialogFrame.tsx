// The one frame of every dialog: a dimmed backdrop under the window's title bar, the page behind
// held still, Escape and a press on the backdrop, and a box that never outgrows the window but
// scrolls its own contents.
import { useEffect, type ReactNode } from 'react';

export type DialogWidth = 'normal' | 'wide';

const WIDTHS: Readonly<Record<DialogWidth, string>> = {
  normal: 'max-w-lg',
  wide: 'max-w-3xl',
};

export interface DialogFrameProps {
  label: string;
  onBackdrop: () => void;
  onEscape?: (() => void) | undefined;
  width?: DialogWidth;
  /**
   * One height whatever it shows (as tall as the window allows, at most 40 rem), so that
   * switching what it shows does not move it; otherwise as tall as its contents.
   */
  steadyHeight?: boolean;
  /** How dark the backdrop is. */
  dim?: 'light' | 'dark';
  children: ReactNode;
}

export function DialogFrame(props: DialogFrameProps) {
  const { onEscape } = props;
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, []);
  useEffect(() => {
    if (!onEscape) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onEscape();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onEscape]);
  const height = props.steadyHeight ? 'h-full max-h-[40rem]' : 'max-h-full';
  return (
    // The backdrop starts under the title bar (h-8), which stays usable and is never covered.
    <div
      className={`fixed inset-x-0 top-8 bottom-0 z-50 flex items-center justify-center p-4 ${
        props.dim === 'dark' ? 'bg-scrim/60' : 'bg-scrim/40'
      }`}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) props.onBackdrop();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={props.label}
        className={`relative w-full overflow-y-auto overscroll-contain rounded-2xl bg-white p-6 text-neutral-900 shadow-xl ${height} ${
          WIDTHS[props.width ?? 'normal']
        }`}
      >
        {props.children}
      </div>
    </div>
  );
}
