import { useEffect, type ReactNode } from 'react';

/** A dialog over a dark backdrop; the backdrop, "Close" and Escape close it. */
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
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      document.body.style.overflow = previous;
      window.removeEventListener('keydown', onKey);
    };
  }, [onClose]);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-scrim/60 p-4"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={`relative max-h-full w-full overflow-auto rounded-2xl bg-white p-6 text-neutral-900 shadow-xl ${
          wide ? 'max-w-3xl' : 'max-w-lg'
        }`}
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
      </div>
    </div>
  );
}
